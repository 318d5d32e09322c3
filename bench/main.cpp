// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Benchmarks of the program against its floors. Every figure is a ratio of
// two things measured side by side in one run, or a time held against the
// pace the program is meant to keep, since the machine is shared and noisy;
// the absolute times stand beside them.
//
// The program is measured from outside: started on a virtual X display of
// the benchmark's own, driven by XTest pointer events, watched through the
// pixels of the screen and through /proc. The figures are taken once on every
// processor this process may use and once on two of them, where the program,
// its X server and the reference window are held to two processors as a
// two-core machine would hold them.
#include "bench/measure.h"
#include "bench/reference.h"
#include "bench/stats.h"
#include "pictures/setpictures.h"
#include "xdriver/process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

using namespace bench;

// The share of one core a 99-step walk may take.
constexpr double WalkShare = 0.005;
using xdriver::allowedCpus;
using xdriver::setCpus;

// What the command line asks for. The initial values double as defaults: parse() hands them to the
// parser, so the help text and an unset option both take them from here, and changing a default
// means changing only this struct.
struct Options {
    QString output;
    QString program = QStringLiteral(PROGRAM_PATH);
    QString reference = QStringLiteral(REFERENCE_PATH);
    QString floor = QStringLiteral(FLOOR_PATH);
    // Empty means that there is nothing to compare with. main() then leaves the extra subject out
    // of both lists, and the rows about it say so instead of being judged.
    QString before;     // the program before a change, measured beside it
    int starts = 12;    // of each program
    int walks = 5;      // walks of each program whose cost is measured
    int presses = 30;   // presses during pauses
    int nested = 10000; // walks nested in one burst
    bool allCpus = true;
    bool twoCpus = true;
    std::vector<int> pinned; // the two processors; empty: the first two allowed
};

// Declares the options, lets the parser read them, then checks each value by hand. The parser only
// sees strings, so ranges and choices are refused here through showHelp(2), which ends the process
// with status 2 and does not return. The code after each check may therefore rely on a good value.
Options parse(const QCoreApplication &app)
{
    Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the program against its floors."));
    parser.addHelpOption();
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("Also write the table to FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to measure."),
                                     QStringLiteral("PATH"), o.program);
    const QCommandLineOption reference(QStringLiteral("reference"), QStringLiteral("The reference window."),
                                       QStringLiteral("PATH"), o.reference);
    const QCommandLineOption floor(QStringLiteral("floor"), QStringLiteral("The floor window."),
                                   QStringLiteral("PATH"), o.floor);
    const QCommandLineOption before(
        QStringLiteral("before"),
        QStringLiteral("Also measure PATH, the program before a change, beside the "
                       "program, and compare the frames of their walks."),
        QStringLiteral("PATH"));
    const QCommandLineOption pin(
        QStringLiteral("pin"),
        QStringLiteral("The two processors of the pinned figures (default: the first "
                       "two allowed)."),
        QStringLiteral("A,B"));
    const QCommandLineOption cpus(QStringLiteral("cpus"),
                                  QStringLiteral("Every allowed processor, the first two of them, or both."),
                                  QStringLiteral("all|two|both"), QStringLiteral("both"));
    // Ties an option's name and help to the member of Options it fills. The pointer to member lets
    // one loop build the options and another read them, so a new count needs a field, a line in
    // the table below, and nothing else in this function.
    struct Count {
        const char *name;
        const char *description;
        int Options::*field;
    };
    const Count counts[] = {
        {"starts", "Starts of the program and of each reference window.", &Options::starts},
        {"walks", "Walks of the program and of the floor window whose cost is measured.", &Options::walks},
        {"presses", "Presses during the pauses of the second walk.", &Options::presses},
        {"nested", "Walks nested in the burst that measures their memory.", &Options::nested},
    };
    // Kept in the same order as counts, because the reading loop pairs the two by index.
    std::vector<QCommandLineOption> countOptions;
    // Reads the defaults out of o before anything is parsed, so --help shows the real ones, such
    // as 12 for --starts.
    for (const Count &c : counts)
        countOptions.emplace_back(QLatin1String(c.name), QLatin1String(c.description), QStringLiteral("N"),
                                  QString::number(o.*c.field));
    parser.addOptions({output, program, reference, floor, before, cpus, pin});
    for (const QCommandLineOption &option : countOptions)
        parser.addOption(option);
    // Ends the process itself on --help or an unknown option, so nothing below runs in those
    // cases.
    parser.process(app);

    for (std::size_t i = 0; i < std::size(counts); ++i) {
        bool ok = false;
        o.*counts[i].field = parser.value(countOptions[i]).toInt(&ok);
        // Text that is not a number and numbers below 1 are both refused. A count of 0 would leave
        // the medians and spreads of the table without a single sample.
        if (!ok || o.*counts[i].field < 1)
            parser.showHelp(2);
    }
    // Checked against the three words before it is used, because the two flags set at the end are
    // worked out by exclusion and would take any other word for "both".
    const QString which = parser.value(cpus);
    if (which != QLatin1String("all") && which != QLatin1String("two") && which != QLatin1String("both"))
        parser.showHelp(2);
    o.output = parser.value(output);
    o.program = parser.value(program);
    o.reference = parser.value(reference);
    o.floor = parser.value(floor);
    o.before = parser.value(before);
    // Without --pin the list stays empty, which main() reads as leave to choose the two processors
    // itself.
    if (parser.isSet(pin)) {
        // "2,5" gives {2, 5}. "2,x" stops at the second part, where toInt reports failure, and "2"
        // alone passes this loop but is stopped by the size check after it.
        for (const QString &cpu : parser.value(pin).split(u',')) {
            bool ok = false;
            o.pinned.push_back(cpu.toInt(&ok));
            if (!ok || o.pinned.back() < 0)
                parser.showHelp(2);
        }
        if (o.pinned.size() != 2)
            parser.showHelp(2);
    }
    // Each flag is off only for the word that names the other one: "all" gives true and false,
    // "two" gives false and true, "both" gives true twice.
    o.allCpus = which != QLatin1String("two");
    o.twoCpus = which != QLatin1String("all");
    return o;
}

// The subjects of the start-up runs, in this order; Before only with
// --before.
enum StartupSubject { Program, Bare, BareWithText, Floor, FloorWithoutSharedMemory, Before };

// The subjects whose walks are costed, in this order; WalkBefore only with
// --before.
enum WalkSubject { WalkProgram, WalkFloor, WalkFloorWithoutSharedMemory, WalkBefore };

// The results of one call of measure(), which become one column of the table. The two outer
// vectors are indexed by the enumerators above, so they are only meaningful if the subject lists
// were built in enumerator order.
struct Figures {
    QString label;
    std::vector<StartupFigures> startup;      // by StartupSubject
    std::vector<std::vector<WalkCost>> costs; // by WalkSubject, then by round
    WalkFigures walk;
    NestingFigures nesting;
    qint64 programPrinted = 0; // bytes the program wrote to its terminal
};

// Brings a picture to 32 bits a pixel without transparency, so that all expected pictures share
// one format whatever their makers return.
QImage rgb32(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }

// The processors of all that are not in taken, in their old order: {0, 1, 2, 3} without {0, 1}
// gives {2, 3}. The result is empty when everything is taken.
std::vector<int> complement(const std::vector<int> &all, const std::vector<int> &taken)
{
    std::vector<int> rest;
    for (const int cpu : all)
        if (std::find(taken.begin(), taken.end(), cpu) == taken.end())
            rest.push_back(cpu);
    return rest;
}

// Takes every figure for one choice of processors on a fresh virtual display. An empty cpus means
// no pinning, while allCpus is always the full allowed list, needed both to find the processors
// left over and to restore them at the end. The subjects must stand in the order of StartupSubject
// and the walkers in that of WalkSubject. Throws if the display does not start.
Figures measure(const Options &o, const QString &label, const std::vector<int> &cpus,
                const std::vector<int> &allCpus, const std::vector<const Subject *> &subjects,
                const std::vector<const Subject *> &walkers)
{
    // Progress goes to stderr, which leaves stdout to the finished table, so that it can be
    // redirected alone.
    QTextStream log(stderr);
    Figures f;
    f.label = label;
    log << "measuring on " << label << " ..." << Qt::endl;
    // The benchmark's own polling keeps off the processors it measures on,
    // where there are others.
    const std::vector<int> rest = complement(allCpus, cpus);
    // Moves this process only when the run is pinned and something is left over. With 0 to 3
    // allowed and 0 and 1 measured, the benchmark itself goes to 2 and 3; if the pinned two are
    // all there is, it stays and shares them.
    if (!cpus.empty() && !rest.empty())
        setCpus(rest);

    xdriver::VirtualDisplay display;
    xdriver::DisplayOptions screen;
    screen.screen = QSize(1024, 768);
    screen.dpi = 0;
    screen.windowManager = false; // a top-level window's X window is then its client area
    screen.cpus = cpus;
    // Nothing can be measured without a screen, so this ends the whole benchmark: main() catches
    // the exception, prints the problem and returns 1.
    if (!display.start(screen))
        throw std::runtime_error(display.problem().toStdString());
    // Carries the display and the processors to each measuring function, so that all of them work
    // on the same screen under the same pinning.
    Session session{display, cpus};

    log << "  start-up, " << o.starts << " starts of each of " << subjects.size() << " programs ..."
        << Qt::endl;
    f.startup = measureStartup(session, subjects, o.starts);
    log << "  " << o.walks << " costed walks of about 20 s of each of " << walkers.size() << " programs ..."
        << Qt::endl;
    f.costs = measureWalkCosts(session, walkers, o.walks);
    log << "  two walks of about 20 s ..." << Qt::endl;
    // Only the program itself takes these walks and the nested ones; the other subjects take part
    // in the start-ups and, if they are walkers, in the costed walks.
    f.walk = measureWalks(session, *subjects[Program], o.presses);
    log << "  " << o.nested << " nested walks ..." << Qt::endl;
    f.nesting = measureNesting(session, *subjects[Program], o.nested);
    // Undoes the move made before the display was started, so the process has all its processors
    // again for whatever main() does next.
    setCpus(allCpus);
    // Asked while display still exists, since it is the display that knows where the program's
    // output went; it is gone once this function returns.
    f.programPrinted = QFileInfo(display.logFile(subjects[Program]->program)).size();
    return f;
}

// One judged entry of the table. The cell functions fill it by position, as {text, holds,
// measured, judged}, and mostly stop after the second value, so the order of the fields and the
// defaults of the last two are part of how they work.
struct Cell {
    QString text;
    bool holds = false;
    bool measured = true;
    bool judged = true; // false: shown for comparison, held to no target
};

// The order of the tests matters: an unmeasured cell and one shown for comparison both carry holds
// = false, and would be printed as missed if holds were looked at first.
QString verdict(const Cell &c)
{
    if (!c.measured)
        return c.text + QStringLiteral("  [--]");
    if (!c.judged)
        return c.text;
    return c.text + (c.holds ? QStringLiteral("  [ok]") : QStringLiteral("  [MISSED]"));
}

// The lowest and the highest of the rounds.
QString spread(const std::vector<double> &values, const char *format)
{
    // The format is applied to one double at a time, so it must hold exactly one floating-point
    // conversion. With "%.2f", the values 1.031, 0.984 and 1.002 give "0.98–1.03".
    return QString::asprintf(format, minimum(values)) + QStringLiteral("–") +
           QString::asprintf(format, maximum(values));
}

double startSeconds(const Figures &f, StartupSubject s) { return median(f.startup[s].seconds); }
double startPeakMiB(const Figures &f, StartupSubject s) { return median(f.startup[s].peakMiB); }

// The rounds' ratios: a round starts every subject once, close together, so
// a slow spell of the machine weighs on both sides of a ratio.
std::vector<double> startRatios(const Figures &f, StartupSubject s, StartupSubject reference)
{
    std::vector<double> ratios;
    const auto &a = f.startup[s].seconds;
    const auto &b = f.startup[reference].seconds;
    // Pairs the starts by round, so both lists must be in the order in which the rounds ran.
    // Starts of 300 ms and 600 ms against 200 ms and 400 ms give 1.5 twice, although the second
    // round was twice as slow. If one list is longer, its surplus is left out.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return ratios;
}

// The median of the rounds' ratios, which is not the ratio of the two medians. The times printed
// beside it therefore need not divide to exactly this figure.
double startRatio(const Figures &f, StartupSubject s, StartupSubject reference)
{
    return median(startRatios(f, s, reference));
}

// Recognises a run with --before by its fourth list of costs, because main() adds that subject to
// both lists or to neither. The answer covers f.startup[Before] as well, and must be asked before
// either entry is indexed.
bool hasBefore(const Figures &f) { return f.costs.size() > WalkBefore; }

// Has measured = false, so verdict() marks it [--]: a comparison that was not asked for counts
// neither as kept nor as missed.
const Cell NoBefore{QStringLiteral("not measured (no --before)"), false, false};

QString startAgainst(const Figures &f, StartupSubject reference)
{
    const std::vector<double> ratios = startRatios(f, Program, reference);
    return QString::asprintf("%.2f x (%s; %.0f ms vs %.0f ms)", median(ratios),
                             qPrintable(spread(ratios, "%.2f")), startSeconds(f, Program) * 1e3,
                             startSeconds(f, reference) * 1e3);
}

Cell startupFloorCell(const Figures &f)
{
    // Judged on the unrounded median, while the text shows two decimals: a ratio of 1.054 prints
    // as 1.05 x and still misses.
    return {startAgainst(f, Floor), startRatio(f, Program, Floor) <= 1.05};
}

Cell startupBeforeCell(const Figures &f)
{
    if (!hasBefore(f))
        return NoBefore;
    return {startAgainst(f, Before), startRatio(f, Program, Before) <= 1.05};
}

// What the costed walks of one subject took, walk by walk.
std::vector<double> walkShares(const Figures &f, WalkSubject s)
{
    std::vector<double> shares;
    for (const WalkCost &c : f.costs[s])
        shares.push_back(c.cpuSeconds / c.wallSeconds);
    return shares;
}

std::vector<double> walkWakeUps(const Figures &f, WalkSubject s)
{
    std::vector<double> wakeUps;
    // Turned into doubles so that the counts can go through the same median() and spread() as the
    // times.
    for (const WalkCost &c : f.costs[s])
        wakeUps.push_back(static_cast<double>(c.wakeUps));
    return wakeUps;
}

// True only if every costed walk of the subject reached its outcome on the screen. A walk that
// stalls may well be cheap, so a low cost counts only together with this.
bool allOutcomesShown(const Figures &f, WalkSubject s)
{
    return std::all_of(f.costs[s].begin(), f.costs[s].end(),
                       [](const WalkCost &c) { return c.outcomeShown; });
}

// Shares are worked out as fractions and turned into percent here alone: 0.0042 prints as 0.420 %.
// The spread shows how far the walks lie apart, and a walk without its outcome is called out at
// the end, since its cost then belongs to something other than a full walk.
QString costText(const Figures &f, WalkSubject s)
{
    std::vector<double> percents;
    for (const double share : walkShares(f, s))
        percents.push_back(share * 100.0);
    std::vector<double> cpu;
    for (const WalkCost &c : f.costs[s])
        cpu.push_back(c.cpuSeconds);
    const std::vector<double> wakeUps = walkWakeUps(f, s);
    QString text = QString::asprintf("%.3f %% (%s %%); %.1f ms CPU, %.0f wake-ups (%s)", median(percents),
                                     qPrintable(spread(percents, "%.3f")), median(cpu) * 1e3, median(wakeUps),
                                     qPrintable(spread(wakeUps, "%.0f")));
    if (!allOutcomesShown(f, s))
        text += QStringLiteral(", AN OUTCOME NOT SHOWN");
    return text;
}

Cell walkCostCell(const Figures &f)
{
    // Both conditions are needed: a single walk without its outcome misses the target, however low
    // the median is.
    return {costText(f, WalkProgram),
            allOutcomesShown(f, WalkProgram) && median(walkShares(f, WalkProgram)) <= WalkShare};
}

// Walk by walk, the program's processor time over the reference's in the
// same round.
std::vector<double> costRatios(const Figures &f, WalkSubject reference)
{
    std::vector<double> ratios;
    const auto &a = f.costs[WalkProgram];
    const auto &b = f.costs[reference];
    // As with the start-ups, the pairing is by round, so a[i] and b[i] have to come from the same
    // one.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i].cpuSeconds / b[i].cpuSeconds);
    return ratios;
}

QString costAgainst(const Figures &f, WalkSubject reference)
{
    const std::vector<double> ratios = costRatios(f, reference);
    // The label knows two cases, before and otherwise floor, which fits the two cells that call
    // this. The reference's own costs follow the ratio, so the reader can see what it was divided
    // by.
    return QString::asprintf("%.2f x (%s); %s: %s", median(ratios), qPrintable(spread(ratios, "%.2f")),
                             reference == WalkBefore ? "before" : "floor",
                             qPrintable(costText(f, reference)));
}

Cell walkCostFloorCell(const Figures &f)
{
    return {costAgainst(f, WalkFloor), median(costRatios(f, WalkFloor)) <= 1.10};
}

Cell walkCostBeforeCell(const Figures &f)
{
    if (!hasBefore(f))
        return NoBefore;
    // The last value switches judging off, so the false before it is never printed as a miss.
    return {costAgainst(f, WalkBefore), false, true, false};
}

// Every frame the program showed at a moment against every frame the
// program before showed at the same moment.
Cell framesCell(const Figures &f)
{
    if (!hasBefore(f))
        return NoBefore;
    QStringList differing;
    // One more than the timed moments: the last index stands for the frame taken after the walk.
    const std::size_t moments = FrameMoments.size() + 1;
    for (std::size_t m = 0; m < moments; ++m) {
        // Gathers the digests of one moment over all rounds of both programs. One distinct digest
        // means that every walk showed the same picture; two rounds of the same program that
        // differ are enough to name the moment as differing.
        QSet<QByteArray> seen;
        for (const WalkSubject s : {WalkProgram, WalkBefore})
            for (const WalkCost &c : f.costs[s])
                seen.insert(c.frames.value(static_cast<qsizetype>(m)));
        // Timed moments are named by their seconds; the index past the end of FrameMoments has no
        // time and is named in words.
        if (seen.size() != 1)
            differing << (m < FrameMoments.size() ? QString::number(FrameMoments[m]) + QStringLiteral(" s")
                                                  : QStringLiteral("after the walk"));
    }
    const QString walks =
        QString::asprintf("%zu + %zu walks", f.costs[WalkProgram].size(), f.costs[WalkBefore].size());
    // The moments are written out in this text rather than taken from FrameMoments, so the two
    // have to be changed together.
    if (differing.isEmpty())
        return {QStringLiteral("identical at 0.1, 5.1, 10.1, 15.1 s and after the walk, ") + walks, true};
    return {QStringLiteral("DIFFERENT at ") + differing.join(QStringLiteral(", ")) + QStringLiteral(", ") +
                walks,
            false};
}

// For comparison only: what the program's texts and faces add to a window.
Cell startupCell(const Figures &f)
{
    const double ratio = startRatio(f, Program, Bare);
    return {QString::asprintf("%.2f x (%.0f ms vs %.0f ms)", ratio, startSeconds(f, Program) * 1e3,
                              startSeconds(f, Bare) * 1e3),
            false, true, false};
}

// The share in the walk whose steps are timed, measured apart from the costed walks that
// walkShares() covers. Both are held to WalkShare.
double cpuShare(const Figures &f) { return f.walk.cpuSeconds / f.walk.wallSeconds; }

QString cpuText(const Figures &f)
{
    return QString::asprintf("%.2f %% (%.3f s CPU in %.1f s)", cpuShare(f) * 100.0, f.walk.cpuSeconds,
                             f.walk.wallSeconds);
}

Cell cpuCell(const Figures &f) { return {cpuText(f), cpuShare(f) <= WalkShare}; }

Cell periodCell(const Figures &f)
{
    const double m = median(f.walk.periods), worst = maximum(f.walk.periods);
    // A walk of 99 steps must give 99 periods and show its outcome. Without this, a walk that
    // broke off after a few regular steps would pass on its median.
    const bool complete = f.walk.periods.size() == 99 && f.walk.outcomeShown;
    QString text = QString::asprintf("median %.1f ms, max %.1f ms, %zu steps", m * 1e3, worst * 1e3,
                                     f.walk.periods.size());
    if (!f.walk.outcomeShown)
        text += QStringLiteral(", NO OUTCOME SHOWN");
    // The median must lie between 198 and 202 ms, and no single step may exceed 250 ms. The first
    // catches a steady drift, the second one late step that the median would hide.
    return {text, complete && std::abs(m - 0.2) <= 0.002 && worst <= 0.25};
}

Cell pausesCell(const Figures &f)
{
    const double seconds = f.walk.pausesSeconds;
    // A time of zero or less stands for a walk whose outcome was not seen, so it must be sorted
    // out before the difference is worked out.
    if (seconds <= 0.0)
        return {QStringLiteral("NO OUTCOME SHOWN"), false};
    // The sum shows what the median period cannot: 99 steps that are each 1 ms late pass
    // periodCell(), but add up to 99 ms and miss here. A total of 19.806 s prints as +6.0 ms and
    // holds.
    return {QString::asprintf("%.3f s (%+.1f ms)", seconds, (seconds - 19.8) * 1e3),
            std::abs(seconds - 19.8) <= 0.010};
}

Cell latencyCell(const Figures &f)
{
    const auto &l = f.walk.pressLatencies;
    // Presses that never got their mark have no latency to list, so they are added back to give
    // the number made: 29 latencies and one unmarked press read "29 of 30 marked".
    const std::size_t total = l.size() + static_cast<std::size_t>(f.walk.pressesWithoutMark);
    const double m = median(l);
    // A good median is not enough: one press without a mark misses the target, and so does a run
    // without any latency at all.
    return {QString::asprintf("median %.2f ms, max %.2f ms, %zu of %zu marked", m * 1e3, maximum(l) * 1e3,
                              l.size(), total),
            !l.empty() && m < 0.005 && f.walk.pressesWithoutMark == 0};
}

Cell memoryCell(const Figures &f)
{
    // The base is what a bare window needs at its peak once shown, taken from the start-up runs,
    // while the program's peak is taken after a walk. Against 40 MiB the program may reach 44 MiB.
    const double r = startPeakMiB(f, Bare);
    const double ratio = f.walk.peakMiB / r;
    return {QString::asprintf("%.2f x (%.1f MiB vs %.1f MiB)", ratio, f.walk.peakMiB, r), ratio <= 1.10};
}

Cell nestingCell(const Figures &f)
{
    const NestingFigures &n = f.nesting;
    // Asked first, because the growth in memory means nothing for a program that did not last
    // through the burst.
    if (!n.survived)
        return {QString::asprintf("THE PROGRAM DID NOT SURVIVE %d nested walks", n.walks), false};
    // Spreads the growth over the walks: 4000 KiB over 10000 walks is 0.4 KiB each and holds, 6000
    // KiB is 0.6 KiB and misses.
    const double perWalk = n.growthKiB / n.walks;
    return {QString::asprintf("%.3f KiB (%.0f KiB over %d walks, %.1f s)", perWalk, n.growthKiB, n.walks,
                              n.seconds),
            perWalk <= 0.5};
}

Cell nestedMarkCell(const Figures &f)
{
    const auto &m = f.nesting.markSeconds;
    if (m.empty())
        return {QStringLiteral("NO PRESS MARKED"), false};
    // Judged by the slowest press, unlike latencyCell(), which goes by the median. All
    // NestedPresses must be marked too, since a press without a mark adds no time that the maximum
    // could show.
    return {QString::asprintf("max %.1f ms, median %.1f ms, %zu of %d marked", maximum(m) * 1e3,
                              median(m) * 1e3, m.size(), NestedPresses),
            maximum(m) <= 0.15 && static_cast<int>(m.size()) == NestedPresses};
}

Cell nestedHoverCell(const Figures &f)
{
    const double s = f.nesting.hoverSeconds;
    // Zero or less means that the link was never seen to light up. Without this test such a run
    // would count as the fastest of all.
    if (s <= 0.0)
        return {QStringLiteral("THE LINK DID NOT LIGHT UP"), false};
    return {QString::asprintf("%.1f ms", s * 1e3), s <= 0.1};
}

Cell nestedCloseCell(const Figures &f)
{
    const double s = f.nesting.closeSeconds;
    // The same convention as for the link: no positive time means that the end of the process was
    // not seen, which must not pass as a quick close.
    if (s <= 0.0)
        return {QStringLiteral("THE PROGRAM DID NOT END"), false};
    return {QString::asprintf("%.1f ms", s * 1e3), s <= 1.0};
}

// Lays the figures out with one row a target and one column a run, followed by the comparisons
// that have no target. It only formats what was measured; the judging is done by the cell
// functions.
QString table(const Options &o, const std::vector<Figures> &all, int cpuCount)
{
    // Pairs the words of a row with the function that judges it. The function gets the Figures of
    // one column, so the same row serves any number of runs. The limits stand twice, as words here
    // and as numbers in the cell function, and have to be changed together.
    struct Row {
        QString figure, comparedWith, target;
        Cell (*cell)(const Figures &);
    };
    const std::vector<Row> rows = {
        {QStringLiteral("start-up: process start to the first frame with both pictures (Xvfb)"),
         QStringLiteral(
             "bare Qt Widgets window with two images of the same sizes, started by turns, %1 starts "
             "each; median of the rounds' ratios, median times")
             .arg(o.starts),
         QStringLiteral("for comparison"), startupCell},
        {QStringLiteral("start-up: process start to the first frame with both pictures (Xvfb)"),
         QStringLiteral("the floor window: the same texts in the same faces and two images, plain QLabels, "
                        "Qt's own image transport, started by turns, %1 starts each; median and spread "
                        "of the rounds' ratios, median times")
             .arg(o.starts),
         QStringLiteral("at most 1.05 x"), startupFloorCell},
        {QStringLiteral("start-up against the program before the change"),
         QStringLiteral("--before, started by turns with the above"), QStringLiteral("at most 1.05 x"),
         startupBeforeCell},
        {QStringLiteral("CPU used during a 99-step walk"), QStringLiteral("the walk's wall time"),
         QStringLiteral("at most 0.5 % of one core"), cpuCell},
        {QStringLiteral("CPU per 99-step walk (every thread), watched only by a few grabs"),
         QStringLiteral(
             "the walk's wall time, click to outcome; %1 walks, each in a fresh start, interleaved "
             "with those below; median (spread); wake-ups = context switches")
             .arg(o.walks),
         QStringLiteral("at most 0.5 % of one core"), walkCostCell},
        {QStringLiteral("CPU per 99-step walk against the floor window"),
         QStringLiteral("the floor window's walk (same circle, line, counter and swatch, plain QLabels), "
                        "Qt's own image transport; median (spread) of the rounds' ratios"),
         QStringLiteral("at most 1.10 x"), walkCostFloorCell},
        {QStringLiteral("CPU per 99-step walk against the program before the change"),
         QStringLiteral("--before, in the same rounds; median (spread) of the rounds' ratios"),
         QStringLiteral("for comparison"), walkCostBeforeCell},
        {QStringLiteral("the frames of a walk against the program before the change"),
         QStringLiteral("MD5 of the client area at 0.1, 5.1, 10.1 and 15.1 s after the click and after the "
                        "outcome, every costed walk of both"),
         QStringLiteral("identical"), framesCell},
        {QStringLiteral("step period of the walk"), QStringLiteral("0.2 s"),
         QStringLiteral("median within 2 ms, no step over 0.25 s while idle"), periodCell},
        {QStringLiteral("99 pauses of the walk: its first pause's count on the screen to its outcome on the "
                        "screen"),
         QStringLiteral("99 x 0.2 s"), QStringLiteral("19.80 s within 10 ms"), pausesCell},
        {QStringLiteral("latency of a press during a pause (event to mark on the canvas)"),
         QStringLiteral("%1 presses, one a pause").arg(o.presses), QStringLiteral("median under 5 ms"),
         latencyCell},
        {QStringLiteral("peak memory (VmHWM) of the program after a walk"),
         QStringLiteral("the bare window once shown (median)"), QStringLiteral("at most 1.10 x"), memoryCell},
        {QStringLiteral("memory per nested walk: VmRSS growth over a burst of clicks at XTest speed"),
         QStringLiteral("%1 walks, each clicked during the pause of the one before, in batches of 100 "
                        "that the program answers before the next")
             .arg(o.nested),
         QStringLiteral("at most 0.5 KiB"), nestingCell},
        {QStringLiteral(
             "latency of a press with the walks of the burst nested (event to mark on the canvas)"),
         QStringLiteral("%1 presses after the burst above").arg(NestedPresses),
         QStringLiteral("every one under 150 ms, less than a pause"), nestedMarkCell},
        {QStringLiteral("the link lit by a move onto it, the walks of the burst nested"),
         QStringLiteral("one move from the bare background"), QStringLiteral("under 100 ms"),
         nestedHoverCell},
        {QStringLiteral("a close request to the end of the process, the walks of the burst nested"),
         QStringLiteral("WM_DELETE_WINDOW"), QStringLiteral("under 1 s"), nestedCloseCell},
    };

    QString out;
    QTextStream s(&out);
    s << "Mandelbrot Vorbel benchmarks, "
      << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm")) << " UTC, " << cpuCount
      << " processors available\n\n";
    s << "| figure | compared with | target |";
    for (const Figures &f : all)
        s << ' ' << f.label << " |";
    s << "\n|---|---|---|";
    // One separator for each run, to match the headings above: with two runs the table has five
    // columns, and a row of another length would break its layout.
    for (std::size_t i = 0; i < all.size(); ++i)
        s << "---|";
    s << '\n';
    for (const Row &row : rows) {
        s << "| " << row.figure << " | " << row.comparedWith << " | " << row.target << " |";
        for (const Figures &f : all)
            s << ' ' << verdict(row.cell(f)) << " |";
        s << '\n';
    }
    s << '\n';
    s << "What showing text costs by itself: the bare window with one line of text (QLabel, default font),\n"
         "started by turns with the two above.\n";
    // These lines index the start-up figures directly, which is sound for every subject but
    // Before: main() always lists the first five.
    for (const Figures &f : all) {
        s << "  " << f.label << ": "
          << QString::asprintf("starts in %.0f ms, program %.2f x of it; peaks at %.1f MiB, program after a "
                               "walk %.2f x of it, program once shown %.1f MiB",
                               startSeconds(f, BareWithText) * 1e3, startRatio(f, Program, BareWithText),
                               startPeakMiB(f, BareWithText), f.walk.peakMiB / startPeakMiB(f, BareWithText),
                               startPeakMiB(f, Program))
          << '\n';
    }
    s << "\nThe floor window with shared-memory images off (QT_XCB_NO_MITSHM=1), started and walked by\n"
         "turns with the above.\n";
    for (const Figures &f : all) {
        s << "  " << f.label << ": walk " << costText(f, WalkFloorWithoutSharedMemory)
          << QString::asprintf("; the program %.2f x of it",
                               median(costRatios(f, WalkFloorWithoutSharedMemory)))
          << QString::asprintf("; starts in %.0f ms, the program %.2f x of it",
                               startSeconds(f, FloorWithoutSharedMemory) * 1e3,
                               startRatio(f, Program, FloorWithoutSharedMemory))
          << '\n';
    }
    for (const Figures &f : all) {
        // Keeps startPeakMiB() from indexing a list that is not there: without --before, f.startup
        // ends at FloorWithoutSharedMemory.
        if (!hasBefore(f))
            continue;
        s << "  " << f.label << ": the program before the change peaks at "
          << QString::asprintf("%.1f MiB once shown, the program at %.1f MiB", startPeakMiB(f, Before),
                               startPeakMiB(f, Program))
          << '\n';
    }
    s << '\n';
    for (const Figures &f : all) {
        s << "  " << f.label << ": walk outcome " << (f.walk.outcomeShown ? "shown" : "NOT shown")
          << "; the program printed " << f.programPrinted << " bytes to its terminal\n";
    }
    return out;
}

} // namespace

// Returns 0 once the table is out, whether or not targets were missed, so a caller has to look for
// [MISSED] in the text. An exception gives 1, and a bad command line ends in parse() with 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app);
    try {
        const mandel::SampleCounts samples;
        const Subject program{o.program,
                              {},
                              rgb32(mandel::colourSetPicture(samples)),
                              rgb32(mandel::greySetPicture(samples)),
                              {}};
        // The two reference programs draw pictures of their own, so they are matched against these
        // rather than against the set pictures of the program.
        const Subject bare{
            o.reference, {}, rgb32(referenceColourPicture()), rgb32(referenceGreyPicture()), {}};
        Subject bareWithText = bare;
        bareWithText.arguments << QStringLiteral("--text");
        // The floor window as Qt runs it by default, and with shared-memory
        // images off, as a program may choose.
        const Subject floor{o.floor, {}, bare.left, bare.right, {}};
        const Subject floorWithoutSharedMemory{
            o.floor, {}, bare.left, bare.right, {QStringLiteral("QT_XCB_NO_MITSHM=1")}};
        // A copy with another path, so both versions of the program are held to the same two
        // pictures.
        Subject before = program;
        before.program = o.before;
        // The order is that of StartupSubject, and the next list follows WalkSubject. The table
        // finds its figures by these positions, so a new subject needs an enumerator in the same
        // place. The lists hold pointers to the objects above, which outlive every call of
        // measure().
        std::vector<const Subject *> subjects = {&program, &bare, &bareWithText, &floor,
                                                 &floorWithoutSharedMemory};
        std::vector<const Subject *> walkers = {&program, &floor, &floorWithoutSharedMemory};
        // Put at the end of both lists at once: the indices Before and WalkBefore count on the
        // place, and hasBefore() on the two going together.
        if (!o.before.isEmpty()) {
            subjects.push_back(&before);
            walkers.push_back(&before);
        }

        // Read before the first call of measure(), which may narrow the set for a while and needs
        // this list to restore it.
        const std::vector<int> cpus = allowedCpus();
        std::vector<Figures> figures;
        if (o.allCpus)
            figures.push_back(
                measure(o, QStringLiteral("all %1 cpus").arg(cpus.size()), {}, cpus, subjects, walkers));
        // --pin goes first. Otherwise, with {4, 5, 6, 7} allowed, the choice is {4, 5}. With two
        // processors or fewer there is no smaller set to pin to, so the list stays empty and no
        // pinned run is made.
        const std::vector<int> two = !o.pinned.empty() ? o.pinned
                                     : cpus.size() > 2 ? std::vector<int>{cpus[0], cpus[1]}
                                                       : std::vector<int>{};
        if (o.twoCpus && !two.empty()) {
            figures.push_back(measure(o, QStringLiteral("2 cpus (taskset -c %1,%2)").arg(two[0]).arg(two[1]),
                                      two, cpus, subjects, walkers));
        }
        const QString result = table(o, figures, static_cast<int>(cpus.size()));
        // Printed and flushed before the file is tried, so that a path that cannot be written does
        // not cost the result of a long run.
        QTextStream(stdout) << result << Qt::flush;
        if (!o.output.isEmpty()) {
            QFile file(o.output);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
                file.write(result.toUtf8()) < 0)
                throw std::runtime_error("cannot write " + o.output.toStdString());
        }
    } catch (const std::exception &e) {
        QTextStream(stderr) << "mandel-bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
