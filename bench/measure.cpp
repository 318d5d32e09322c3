// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/measure.h"

#include "app/look.h"
#include "bench/reference.h"
#include "xdriver/clock.h"
#include "xdriver/programrun.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

using xdriver::Desktop;
using xdriver::now;
using xdriver::ProgramRun;
using xdriver::sleepFor;

constexpr double FrameTimeout = 20.0;
constexpr double WindowGoneTimeout = 5.0;
constexpr double ScreenPoll = 0.001;     // between looks for the first frame
constexpr double LabelPoll = 0.0005;     // between looks at the step label
constexpr double MarkPoll = 0.00005;     // between looks at a pressed pixel
constexpr double SettleAfterStart = 0.5; // before the first click
constexpr double MemorySettle = 0.3;     // after the first frame, before reading the peak
constexpr double WalkOver = 1.0;         // a step label unchanged this long: the walk has ended
constexpr double WalkTimeout = 45.0;
constexpr double FlashBeforeFirstPause = 0.05; // " 0" shows for a moment before " 2"
constexpr double PressIntoPause = 0.03;        // a press this long after a pause began
constexpr double MarkTimeout = 0.15;           // well inside the rest of the pause
constexpr double AnswerTimeout = 60.0;         // for the program to take a burst of clicks
constexpr double RssPoll = 0.1;                // between looks at the memory after a burst
constexpr int RssSteadyLooks = 5;              // unchanged this many looks: the burst is taken
constexpr double KiBPerMiB = 1024.0;
constexpr double PointerSettle = 0.2;    // after the pointer reached the walk's start, before the click
constexpr double OutcomeDue = 19.8;      // 99 pauses of 0.2 s after the click
constexpr double OutcomeLookAhead = 0.3; // looks for the outcome start this much before it is due
constexpr double OutcomePoll = 0.005;
constexpr double AfterOutcome = 0.3; // for the repaint of the outcome to be over

// The point at the centre of the left picture, whose orbit stays at the
// origin for all 99 steps.
constexpr QPoint WalkStart(199, 198);
// Presses go round it at this distance, in pixels; every point of that ring
// lies deep in the main cardioid, so a press changes c but never ends the walk.
constexpr double PressRing = 15.0;
constexpr double GoldenAngle = 2.399963229728653; // radians: spreads successive presses far apart
constexpr int NestingPoints = 64;                 // of the ring, clicked in turn by a burst
constexpr int WarmUpWalks = 50;                   // nested before the burst is measured
constexpr int NestingBatch = 100;                 // clicks sent before the program must answer
// A walk that escapes after ten steps, made before a costed walk: it shows
// every digit and draws every kind of mark once, so that what a program does
// only the first time (glyphs, buffers) is not counted as the walk's.
constexpr QPoint WarmUpStart(236, 145);
constexpr double WarmUpSeconds = 2.5;
// Released here, on the window's bare background, a press completes no click.
constexpr QPoint ReleaseAt(420, 470);
// Rows of the left picture that cross the main cardioid above and below the
// real axis, and the columns between which they lie inside it, away from the
// points the burst clicks.
constexpr int CardioidAbove = 160;
constexpr int CardioidBelow = 240;
constexpr int CardioidLeft = 160;
constexpr int CardioidRight = 188;
constexpr double PressSpacing = 0.1; // between them
constexpr double AnswerBound = 5.0;  // longer than this: no answer at all

double mebibytes(long kib) { return static_cast<double>(kib) / KiBPerMiB; }

std::unique_ptr<ProgramRun> launch(Session &session, const Subject &subject)
{
    auto run = std::make_unique<ProgramRun>(session.display, subject.program, subject.arguments);
    if (!run->launch(subject.environment, session.cpus))
        throw std::runtime_error(run->problem().toStdString());
    return run;
}

bool rowMatches(const QImage &strip, int offset, const QImage &picture, int row)
{
    if (strip.width() < offset + picture.width())
        return false;
    const auto *seen = reinterpret_cast<const QRgb *>(strip.constScanLine(0)) + offset;
    const auto *wanted = reinterpret_cast<const QRgb *>(picture.constScanLine(row));
    for (int x = 0; x < picture.width(); ++x)
        if (seen[x] != wanted[x])
            return false;
    return true;
}

// Polls the screen until the subject's window shows both pictures whole, and
// returns the clock just before the look that found them.
double waitForPictures(ProgramRun &run, const Subject &subject, QPoint &origin)
{
    Desktop &desktop = run.desktop();
    const int lastSharedRow = Picture2Area.height() - 1;
    const int rows[] = {0, lastSharedRow / 4, lastSharedRow / 2, 3 * lastSharedRow / 4, lastSharedRow};
    const int stripWidth = Picture2Area.right() + 1 - Picture1Area.left();
    const double deadline = run.startedAt() + FrameTimeout;
    while (now() < deadline) {
        if (!run.isRunning())
            throw std::runtime_error(subject.program.toStdString() + " ended before it showed its window");
        const double seenAt = now();
        if (run.findWindow()) {
            origin = run.clientRect().topLeft();
            bool shown = true;
            for (const int row : rows) {
                const QImage strip =
                    desktop.grab({origin + Picture1Area.topLeft() + QPoint(0, row), QSize(stripWidth, 1)});
                shown = rowMatches(strip, 0, subject.left, row) &&
                        rowMatches(strip, Picture2Area.left() - Picture1Area.left(), subject.right, row);
                if (!shown)
                    break;
            }
            // A few rows are a quick test; the whole pictures decide.
            if (shown && desktop.grab(Picture1Area.translated(origin)) == subject.left &&
                desktop.grab(Picture2Area.translated(origin)) == subject.right)
                return seenAt;
        }
        sleepFor(ScreenPoll);
    }
    throw std::runtime_error(subject.program.toStdString() + " did not show both pictures within " +
                             std::to_string(static_cast<int>(FrameTimeout)) + " s");
}

void stopAndWaitForWindowGone(ProgramRun &run)
{
    const qint64 pid = run.pid();
    run.stop();
    const double deadline = now() + WindowGoneTimeout;
    while (run.desktop().windowOf(pid) && now() < deadline)
        sleepFor(ScreenPoll);
}

void startOnce(Session &session, const Subject &subject, StartupFigures *figures)
{
    const auto run = launch(session, subject);
    QPoint origin;
    const double shownAt = waitForPictures(*run, subject, origin);
    sleepFor(MemorySettle);
    const double peak = mebibytes(xdriver::peakResidentKiB(run->pid()));
    stopAndWaitForWindowGone(*run);
    if (figures != nullptr) {
        figures->seconds.push_back(shownAt - run->startedAt());
        figures->peakMiB.push_back(peak);
    }
}

} // namespace

std::vector<StartupFigures> measureStartup(Session &session, const std::vector<const Subject *> &subjects,
                                           int rounds)
{
    for (const Subject *subject : subjects)
        startOnce(session, *subject, nullptr);
    std::vector<StartupFigures> figures(subjects.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const std::size_t which = (i + static_cast<std::size_t>(round)) % subjects.size();
            startOnce(session, *subjects[which], &figures[which]);
        }
    }
    return figures;
}

namespace {

struct LabelChange {
    double at = 0.0;
    double cpu = 0.0;
};

QRgb pixel(Desktop &desktop, QPoint at)
{
    const QImage one = desktop.grab({at, QSize(1, 1)});
    return one.isNull() ? 0 : one.pixel(0, 0);
}

// Watches the step label until it has not changed for WalkOver seconds, or
// until `onChange`, which runs after every change and may take its time,
// returns false. With `outcome`, also the clock of the first look that
// found that pixel black.
template <typename OnChange>
std::vector<LabelChange> watchStepLabel(ProgramRun &run, QPoint origin, OnChange onChange,
                                        const QPoint *outcome = nullptr, double *outcomeAt = nullptr)
{
    Desktop &desktop = run.desktop();
    const auto look = [&] { return desktop.grab(LbltappeRect.translated(origin)); };
    QImage last = look();
    std::vector<LabelChange> changes;
    const double start = now();
    double quietSince = start;
    while (now() - start < WalkTimeout) {
        if (!run.isRunning())
            throw std::runtime_error("the program ended during a walk");
        const double seenAt = now();
        const QImage seen = look();
        if (outcome != nullptr && *outcomeAt == 0.0 && pixel(desktop, *outcome) == qRgb(0, 0, 0))
            *outcomeAt = seenAt;
        if (seen != last) {
            last = seen;
            changes.push_back({seenAt, xdriver::cpuSeconds(run.pid())});
            if (!onChange(changes.back().at))
                break;
            quietSince = now();
        } else if (!changes.empty() && seenAt - quietSince > WalkOver) {
            break;
        }
        sleepFor(LabelPoll);
    }
    return changes;
}

QPoint pressPoint(int i)
{
    const double angle = GoldenAngle * i;
    return {WalkStart.x() + static_cast<int>(std::lround(PressRing * std::cos(angle))),
            WalkStart.y() + static_cast<int>(std::lround(PressRing * std::sin(angle)))};
}

} // namespace

WalkFigures measureWalks(Session &session, const Subject &program, int presses)
{
    const auto run = launch(session, program);
    Desktop &desktop = run->desktop();
    QPoint origin;
    waitForPictures(*run, program, origin);
    sleepFor(SettleAfterStart);
    const QPoint leftArea = origin + Picture1Area.topLeft();
    const QPoint start = leftArea + WalkStart;
    const auto click = [&](QPoint at) {
        desktop.movePointer(at);
        desktop.sync();
        desktop.setButton(1, true);
        desktop.setButton(1, false);
        desktop.sync();
    };

    // The first walk: its steps are the changes of the step label, and its
    // 99 pauses last from the first pause's count to the outcome, both seen
    // on the screen a repaint after the program set them.
    WalkFigures figures;
    desktop.movePointer(start);
    desktop.sync();
    const QPoint outcome = origin + Picture2Area.topLeft() + WalkStart;
    double outcomeAt = 0.0;
    const double cpuBefore = xdriver::cpuSeconds(run->pid());
    const double clickedAt = now();
    click(start);
    const std::vector<LabelChange> steps = watchStepLabel(
        *run, origin, [](double) { return true; }, &outcome, &outcomeAt);
    if (steps.size() < 2)
        throw std::runtime_error("the walk showed no steps");
    figures.wallSeconds = steps.back().at - clickedAt;
    figures.cpuSeconds = steps.back().cpu - cpuBefore;
    double firstPause = steps.front().at;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const double period = steps[i].at - steps[i - 1].at;
        if (i == 1 && period < FlashBeforeFirstPause) {
            firstPause = steps[1].at;
            continue;
        }
        figures.periods.push_back(period);
    }
    figures.outcomeShown = pixel(desktop, outcome) == qRgb(0, 0, 0);
    figures.pausesSeconds = outcomeAt > 0.0 ? outcomeAt - firstPause : 0.0;
    figures.peakMiB = mebibytes(xdriver::peakResidentKiB(run->pid()));

    // The second walk: a press early in each pause, released off the canvas
    // so that it starts no walk of its own.
    int made = 0;
    bool started = false;
    click(start);
    watchStepLabel(*run, origin, [&](double changedAt) {
        if (!started) { // the first change is the walk's start, not a pause
            started = true;
            return true;
        }
        sleepFor(changedAt + PressIntoPause - now());
        const QPoint at = leftArea + pressPoint(made++);
        const QRgb before = pixel(desktop, at);
        desktop.movePointer(at);
        desktop.sync();
        const double pressedAt = now();
        desktop.setButton(1, true);
        bool marked = false;
        while (now() - pressedAt < MarkTimeout) {
            if (pixel(desktop, at) != before) {
                figures.pressLatencies.push_back(now() - pressedAt);
                marked = true;
                break;
            }
            sleepFor(MarkPoll);
        }
        if (!marked)
            ++figures.pressesWithoutMark;
        desktop.movePointer(origin + ReleaseAt);
        desktop.setButton(1, false);
        return made < presses;
    });
    run->stop(); // the rest of this walk tells nothing new
    return figures;
}

namespace {

QByteArray md5(const QImage &image)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(image.constBits()),
                                                     static_cast<qsizetype>(image.sizeInBytes()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

WalkCost costedWalk(Session &session, const Subject &subject)
{
    const auto run = launch(session, subject);
    Desktop &desktop = run->desktop();
    QPoint origin;
    waitForPictures(*run, subject, origin);
    sleepFor(SettleAfterStart);
    const QRect client = run->clientRect();
    const QPoint start = origin + Picture1Area.topLeft() + WalkStart;
    const QPoint outcome = origin + Picture2Area.topLeft() + WalkStart;
    const auto click = [&](QPoint at) {
        desktop.movePointer(at);
        desktop.sync();
        sleepFor(PointerSettle);
        desktop.setButton(1, true);
        desktop.setButton(1, false);
        desktop.sync();
    };
    click(origin + Picture1Area.topLeft() + WarmUpStart);
    sleepFor(WarmUpSeconds);
    desktop.movePointer(start);
    desktop.sync();
    sleepFor(PointerSettle);

    WalkCost cost;
    const qint64 pid = run->pid();
    const double cpuBefore = xdriver::cpuSeconds(pid);
    const long switchesBefore = xdriver::contextSwitches(pid);
    const double clickedAt = now();
    desktop.setButton(1, true);
    desktop.setButton(1, false);
    desktop.sync();
    for (const double moment : FrameMoments) {
        sleepFor(clickedAt + moment - now());
        cost.frames.append(md5(desktop.grab(client)));
    }
    sleepFor(clickedAt + OutcomeDue - OutcomeLookAhead - now());
    while (now() - clickedAt < WalkTimeout && !cost.outcomeShown) {
        cost.outcomeShown = pixel(desktop, outcome) == qRgb(0, 0, 0);
        if (!cost.outcomeShown)
            sleepFor(OutcomePoll);
    }
    cost.wallSeconds = now() - clickedAt;
    sleepFor(AfterOutcome);
    cost.cpuSeconds = xdriver::cpuSeconds(pid) - cpuBefore;
    cost.wakeUps = xdriver::contextSwitches(pid) - switchesBefore;
    cost.frames.append(md5(desktop.grab(client)));
    stopAndWaitForWindowGone(*run);
    return cost;
}

} // namespace

std::vector<std::vector<WalkCost>> measureWalkCosts(Session &session,
                                                    const std::vector<const Subject *> &subjects, int rounds)
{
    std::vector<std::vector<WalkCost>> costs(subjects.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const std::size_t which = (i + static_cast<std::size_t>(round)) % subjects.size();
            costs[which].push_back(costedWalk(session, *subjects[which]));
        }
    }
    return costs;
}

namespace {

// With the walks nested: presses inside the set, on black pixels of the
// main cardioid away from the walks' orbits, each released off the canvas,
// so that c stays inside and every walk goes on; a pixel already drawn on
// is passed over. Every colour a walk or a mark draws in has red in it, so
// a press is marked when its pixel turns reddish. Then a move from the
// bare background onto the link, then a close request, which ends the run.
void measureAnswers(ProgramRun &run, QPoint origin, NestingFigures &figures)
{
    Desktop &desktop = run.desktop();
    std::vector<QPoint> candidates;
    for (int x = CardioidLeft; x <= CardioidRight; x += 2)
        for (const int y : {CardioidAbove, CardioidBelow})
            candidates.push_back(origin + Picture1Area.topLeft() + QPoint(x, y));
    for (int i = 0; i < NestedPresses && !candidates.empty(); ++i) {
        const auto unmarked = std::find_if(candidates.begin(), candidates.end(),
                                           [&](QPoint at) { return qRed(pixel(desktop, at)) == 0; });
        if (unmarked == candidates.end())
            break;
        const QPoint at = *unmarked;
        candidates.erase(unmarked);
        desktop.movePointer(at);
        desktop.sync();
        const double pressedAt = now();
        desktop.setButton(1, true);
        desktop.sync();
        while (now() - pressedAt < AnswerBound && qRed(pixel(desktop, at)) == 0)
            sleepFor(MarkPoll);
        if (qRed(pixel(desktop, at)) != 0)
            figures.markSeconds.push_back(now() - pressedAt);
        desktop.movePointer(origin + ReleaseAt);
        desktop.setButton(1, false);
        desktop.sync();
        sleepFor(PressSpacing);
    }

    const QRect link = LinkBand.translated(origin);
    const auto lit = [&] {
        const QImage band = desktop.grab(link);
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                if (band.pixel(x, y) == mandel::look::LinkRed)
                    return true;
        return false;
    };
    desktop.movePointer(origin + ReleaseAt);
    desktop.sync();
    sleepFor(PointerSettle);
    desktop.movePointer(origin + OverLink);
    desktop.sync();
    const double movedAt = now();
    while (now() - movedAt < AnswerBound && !lit())
        sleepFor(MarkPoll);
    if (lit())
        figures.hoverSeconds = now() - movedAt;

    const xdriver::ExitResult exit = run.close(AnswerBound);
    if (exit.ended)
        figures.closeSeconds = exit.seconds;
    else
        run.stop();
}

} // namespace

NestingFigures measureNesting(Session &session, const Subject &program, int walks)
{
    const auto run = launch(session, program);
    QPoint origin;
    waitForPictures(*run, program, origin);
    sleepFor(SettleAfterStart);
    std::vector<QPoint> points;
    for (int i = 0; i < NestingPoints; ++i)
        points.push_back(Picture1Area.topLeft() + pressPoint(i));

    // Answered once the program has read every click sent; its memory is
    // steady once it has started every walk. Zero when it has ended.
    const auto settled = [&run] {
        if (!run->desktop().ping(run->window(), AnswerTimeout))
            return 0L;
        long last = -1;
        for (int steady = 0; steady < RssSteadyLooks && run->isRunning();) {
            long seen = 0;
            try {
                seen = xdriver::residentKiB(run->pid());
            } catch (const std::runtime_error &) {
                return 0L;
            }
            steady = seen == last ? steady + 1 : 0;
            last = seen;
            sleepFor(RssPoll);
        }
        return run->isRunning() ? last : 0L;
    };

    // A few walks first, so that what the first walk of a run allocates
    // once (buffers, glyphs) is not counted.
    run->clickRepeatedly(points, WarmUpWalks);
    const long before = settled();
    NestingFigures figures;
    figures.walks = walks;
    const double start = now();
    // In batches, each answered before the next is sent, so that what is
    // counted is the walks and not a backlog of input events waiting to be
    // read.
    for (int sent = 0; sent < walks && run->isRunning(); sent += NestingBatch) {
        run->clickRepeatedly(points, std::min(NestingBatch, walks - sent));
        if (!run->desktop().ping(run->window(), AnswerTimeout))
            break;
    }
    const long after = before > 0 ? settled() : 0;
    figures.seconds = now() - start;
    figures.survived = after > 0;
    figures.growthKiB = static_cast<double>(after - before);
    if (figures.survived)
        measureAnswers(*run, origin, figures);
    else
        run->stop();
    return figures;
}

} // namespace bench
