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
#include "bench/picturespeed.h"
#include "bench/reference.h"
#include "bench/stats.h"
#include "pictures/setpictures.h"
#include "xdriver/process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

using namespace bench;
using xdriver::allowedCpus;
using xdriver::setCpus;

struct Options {
    QString output;
    QString program = QStringLiteral(PROGRAM_PATH);
    QString reference = QStringLiteral(REFERENCE_PATH);
    int starts = 12;    // of each program
    int presses = 30;   // presses during pauses
    int rounds = 30;    // of each way to make the pictures
    int nested = 10000; // walks nested in one burst
    bool allCpus = true;
    bool twoCpus = true;
};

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
    const QCommandLineOption cpus(QStringLiteral("cpus"),
                                  QStringLiteral("Every allowed processor, the first two of them, or both."),
                                  QStringLiteral("all|two|both"), QStringLiteral("both"));
    struct Count {
        const char *name;
        const char *description;
        int Options::*field;
    };
    const Count counts[] = {
        {"starts", "Starts of the program and of each reference window.", &Options::starts},
        {"presses", "Presses during the pauses of the second walk.", &Options::presses},
        {"rounds", "Rounds of making the set pictures both ways.", &Options::rounds},
        {"nested", "Walks nested in the burst that measures their memory.", &Options::nested},
    };
    std::vector<QCommandLineOption> countOptions;
    for (const Count &c : counts)
        countOptions.emplace_back(QLatin1String(c.name), QLatin1String(c.description), QStringLiteral("N"),
                                  QString::number(o.*c.field));
    parser.addOptions({output, program, reference, cpus});
    for (const QCommandLineOption &option : countOptions)
        parser.addOption(option);
    parser.process(app);

    for (std::size_t i = 0; i < std::size(counts); ++i) {
        bool ok = false;
        o.*counts[i].field = parser.value(countOptions[i]).toInt(&ok);
        if (!ok || o.*counts[i].field < 1)
            parser.showHelp(2);
    }
    const QString which = parser.value(cpus);
    if (which != QLatin1String("all") && which != QLatin1String("two") && which != QLatin1String("both"))
        parser.showHelp(2);
    o.output = parser.value(output);
    o.program = parser.value(program);
    o.reference = parser.value(reference);
    o.allCpus = which != QLatin1String("two");
    o.twoCpus = which != QLatin1String("all");
    return o;
}

// The subjects of the start-up runs, in this order.
enum StartupSubject { Program, Bare, BareWithText };

struct Figures {
    QString label;
    std::vector<StartupFigures> startup; // by StartupSubject
    WalkFigures walk;
    NestingFigures nesting;
    PictureSpeed pictures;
    qint64 programPrinted = 0; // bytes the program wrote to its terminal
};

QImage rgb32(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }

std::vector<int> complement(const std::vector<int> &all, const std::vector<int> &taken)
{
    std::vector<int> rest;
    for (const int cpu : all)
        if (std::find(taken.begin(), taken.end(), cpu) == taken.end())
            rest.push_back(cpu);
    return rest;
}

Figures measure(const Options &o, const QString &label, const std::vector<int> &cpus,
                const std::vector<int> &allCpus, const std::vector<const Subject *> &subjects)
{
    QTextStream log(stderr);
    Figures f;
    f.label = label;
    log << "measuring on " << label << " ..." << Qt::endl;
    // The benchmark's own polling keeps off the processors it measures on,
    // where there are others.
    const std::vector<int> rest = complement(allCpus, cpus);
    if (!cpus.empty() && !rest.empty())
        setCpus(rest);

    xdriver::VirtualDisplay display;
    xdriver::DisplayOptions screen;
    screen.screen = QSize(1024, 768);
    screen.dpi = 0;
    screen.windowManager = false; // a top-level window's X window is then its client area
    screen.cpus = cpus;
    if (!display.start(screen))
        throw std::runtime_error(display.problem().toStdString());
    Session session{display, cpus};

    log << "  start-up, " << o.starts << " starts of each of " << subjects.size() << " programs ..."
        << Qt::endl;
    f.startup = measureStartup(session, subjects, o.starts);
    log << "  two walks of about 20 s ..." << Qt::endl;
    f.walk = measureWalks(session, *subjects[Program], o.presses);
    log << "  " << o.nested << " nested walks ..." << Qt::endl;
    f.nesting = measureNesting(session, *subjects[Program], o.nested);
    setCpus(allCpus);
    log << "  set pictures, " << o.rounds << " rounds ..." << Qt::endl;
    f.pictures = measurePictureSpeed(o.rounds, cpus);
    f.programPrinted = QFileInfo(display.logFile(subjects[Program]->program)).size();
    return f;
}

struct Cell {
    QString text;
    bool holds = false;
};

QString verdict(const Cell &c)
{
    return c.text + (c.holds ? QStringLiteral("  [ok]") : QStringLiteral("  [MISSED]"));
}

double startSeconds(const Figures &f, StartupSubject s) { return median(f.startup[s].seconds); }
double startPeakMiB(const Figures &f, StartupSubject s) { return median(f.startup[s].peakMiB); }

// The median of the rounds' ratios: a round starts every subject once, close
// together, so a slow spell of the machine weighs on both sides of a ratio.
double startRatio(const Figures &f, StartupSubject s, StartupSubject reference)
{
    std::vector<double> ratios;
    const auto &a = f.startup[s].seconds;
    const auto &b = f.startup[reference].seconds;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

Cell startupCell(const Figures &f)
{
    const double ratio = startRatio(f, Program, Bare);
    return {QString::asprintf("%.2f x (%.0f ms vs %.0f ms)", ratio, startSeconds(f, Program) * 1e3,
                              startSeconds(f, Bare) * 1e3),
            ratio <= 1.10};
}

Cell picturesCell(const Figures &f)
{
    const PictureSpeed &s = f.pictures;
    return {QString::asprintf("%.1f x faster (%.2f ms vs %.2f ms), %s", s.speedUp, s.programSeconds * 1e3,
                              s.scalarSeconds * 1e3, s.identical ? "bit-identical" : "OUTPUT DIFFERS"),
            s.speedUp >= 4.0 && s.identical};
}

double cpuShare(const Figures &f) { return f.walk.cpuSeconds / f.walk.wallSeconds; }

QString cpuText(const Figures &f)
{
    return QString::asprintf("%.2f %% (%.3f s CPU in %.1f s)", cpuShare(f) * 100.0, f.walk.cpuSeconds,
                             f.walk.wallSeconds);
}

Cell cpuCell(const Figures &f) { return {cpuText(f), cpuShare(f) < 0.01}; }

// The same walk held to the tighter target of walks advanced by one timer.
Cell timerCpuCell(const Figures &f) { return {cpuText(f), cpuShare(f) < 0.0015}; }

Cell periodCell(const Figures &f)
{
    const double m = median(f.walk.periods), worst = maximum(f.walk.periods);
    const bool complete = f.walk.periods.size() == 99 && f.walk.outcomeShown;
    QString text = QString::asprintf("median %.1f ms, max %.1f ms, %zu steps", m * 1e3, worst * 1e3,
                                     f.walk.periods.size());
    if (!f.walk.outcomeShown)
        text += QStringLiteral(", NO OUTCOME SHOWN");
    return {text, complete && std::abs(m - 0.2) <= 0.002 && worst <= 0.25};
}

Cell pausesCell(const Figures &f)
{
    const double seconds = f.walk.pausesSeconds;
    if (seconds <= 0.0)
        return {QStringLiteral("NO OUTCOME SHOWN"), false};
    return {QString::asprintf("%.3f s (%+.1f ms)", seconds, (seconds - 19.8) * 1e3),
            std::abs(seconds - 19.8) <= 0.010};
}

Cell latencyCell(const Figures &f)
{
    const auto &l = f.walk.pressLatencies;
    const std::size_t total = l.size() + static_cast<std::size_t>(f.walk.pressesWithoutMark);
    const double m = median(l);
    return {QString::asprintf("median %.2f ms, max %.2f ms, %zu of %zu marked", m * 1e3, maximum(l) * 1e3,
                              l.size(), total),
            !l.empty() && m < 0.005 && f.walk.pressesWithoutMark == 0};
}

Cell memoryCell(const Figures &f)
{
    const double r = startPeakMiB(f, Bare);
    const double ratio = f.walk.peakMiB / r;
    return {QString::asprintf("%.2f x (%.1f MiB vs %.1f MiB)", ratio, f.walk.peakMiB, r), ratio <= 1.15};
}

Cell nestingCell(const Figures &f)
{
    const NestingFigures &n = f.nesting;
    if (!n.survived)
        return {QString::asprintf("THE PROGRAM DID NOT SURVIVE %d nested walks", n.walks), false};
    const double perWalk = n.growthKiB / n.walks;
    return {QString::asprintf("%.3f KiB (%.0f KiB over %d walks, %.1f s)", perWalk, n.growthKiB, n.walks,
                              n.seconds),
            perWalk <= 0.5};
}

QString table(const Options &o, const std::vector<Figures> &all, int cpuCount)
{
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
         QStringLiteral("at most 1.10 x"), startupCell},
        {QStringLiteral("the two set pictures produced from the rules"),
         QStringLiteral("plain loop of escapeCount per sample on one thread, same run, %1 rounds, medians")
             .arg(o.rounds),
         QStringLiteral("at least 4 x faster, bit-identical"), picturesCell},
        {QStringLiteral("CPU used during a 99-step walk"), QStringLiteral("the walk's wall time"),
         QStringLiteral("under 1 % of one core"), cpuCell},
        {QStringLiteral("CPU used during a 99-step walk, walks on one timer"),
         QStringLiteral("the walk's wall time (the walk above)"), QStringLiteral("under 0.15 % of one core"),
         timerCpuCell},
        {QStringLiteral("step period of the walk"), QStringLiteral("0.2 s"),
         QStringLiteral("median within 2 ms, no step over 0.25 s while idle"), periodCell},
        {QStringLiteral("99 pauses of the walk: its first pause's count on the screen to its outcome on the "
                        "screen"),
         QStringLiteral("99 x 0.2 s"), QStringLiteral("19.80 s within 10 ms"), pausesCell},
        {QStringLiteral("latency of a press during a pause (event to mark on the canvas)"),
         QStringLiteral("%1 presses, one a pause").arg(o.presses), QStringLiteral("median under 5 ms"),
         latencyCell},
        {QStringLiteral("peak memory (VmHWM) of the program after a walk"),
         QStringLiteral("the bare window once shown (median)"), QStringLiteral("at most 1.15 x"), memoryCell},
        {QStringLiteral("memory per nested walk: VmRSS growth over a burst of clicks at XTest speed"),
         QStringLiteral("%1 walks, each clicked during the pause of the one before, in batches of 100 "
                        "that the program answers before the next")
             .arg(o.nested),
         QStringLiteral("at most 0.5 KiB"), nestingCell},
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
    for (const Figures &f : all) {
        s << "  " << f.label << ": "
          << QString::asprintf("starts in %.0f ms, program %.2f x of it; peaks at %.1f MiB, program after a "
                               "walk %.2f x of it, program once shown %.1f MiB",
                               startSeconds(f, BareWithText) * 1e3, startRatio(f, Program, BareWithText),
                               startPeakMiB(f, BareWithText), f.walk.peakMiB / startPeakMiB(f, BareWithText),
                               startPeakMiB(f, Program))
          << '\n';
    }
    for (const Figures &f : all) {
        s << "  " << f.label << ": walk outcome " << (f.walk.outcomeShown ? "shown" : "NOT shown")
          << "; the program printed " << f.programPrinted << " bytes to its terminal\n";
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app);
    try {
        const mandel::SampleCounts samples;
        const Subject program{
            o.program, {}, rgb32(mandel::colourSetPicture(samples)), rgb32(mandel::greySetPicture(samples))};
        const Subject bare{o.reference, {}, rgb32(referenceColourPicture()), rgb32(referenceGreyPicture())};
        Subject bareWithText = bare;
        bareWithText.arguments << QStringLiteral("--text");
        const std::vector<const Subject *> subjects = {&program, &bare, &bareWithText};

        const std::vector<int> cpus = allowedCpus();
        std::vector<Figures> figures;
        if (o.allCpus)
            figures.push_back(measure(o, QStringLiteral("all %1 cpus").arg(cpus.size()), {}, cpus, subjects));
        if (o.twoCpus && cpus.size() > 2) {
            const std::vector<int> two = {cpus[0], cpus[1]};
            figures.push_back(measure(o, QStringLiteral("2 cpus (taskset -c %1,%2)").arg(two[0]).arg(two[1]),
                                      two, cpus, subjects));
        }
        const QString result = table(o, figures, static_cast<int>(cpus.size()));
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
