// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/measure.h"

#include "bench/process.h"
#include "bench/reference.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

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
constexpr double KiBPerMiB = 1024.0;

// The point at the centre of the left picture, whose orbit stays at the
// origin for all 99 steps.
constexpr ScreenPoint WalkStart{199, 198};
// Presses go round it at this distance, in pixels; every point of that ring
// lies deep in the main cardioid, so a press changes c but never ends the walk.
constexpr double PressRing = 15.0;
constexpr double GoldenAngle = 2.399963229728653; // radians: spreads successive presses far apart
// Released here, on the window's bare background, a press completes no click.
constexpr ScreenPoint ReleaseAt{420, 470};

ScreenPoint operator+(ScreenPoint a, ScreenPoint b) { return {a.x + b.x, a.y + b.y}; }
ScreenPoint topLeft(Rect r) { return {r.x, r.y}; }

} // namespace

std::string logFileOf(const Session &session, const Subject &subject)
{
    const std::string &path = subject.command.front();
    return session.logDir + "/" + path.substr(path.find_last_of('/') + 1) + ".log";
}

namespace {

std::unique_ptr<Child> launch(Session &session, const Subject &subject)
{
    ChildLaunch launch;
    launch.argv = subject.command;
    launch.setEnv = {"DISPLAY=" + session.display.name(), "QT_QPA_PLATFORM=xcb",
                     "XDG_RUNTIME_DIR=" + session.runtimeDir};
    launch.unsetEnv = {"WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"};
    launch.cpus = session.cpus;
    launch.logFile = logFileOf(session, subject);
    return std::make_unique<Child>(launch);
}

bool rowMatches(const QImage &strip, int offset, const QImage &picture, int row)
{
    const auto *seen = reinterpret_cast<const QRgb *>(strip.constScanLine(0)) + offset;
    const auto *wanted = reinterpret_cast<const QRgb *>(picture.constScanLine(row));
    for (int x = 0; x < picture.width(); ++x)
        if (seen[x] != wanted[x])
            return false;
    return true;
}

// Polls the screen until the subject's window shows both pictures whole, and
// returns the clock just before the look that found them.
double waitForPictures(Session &session, Child &child, const Subject &subject, ScreenPoint &origin)
{
    VirtualDisplay &display = session.display;
    const int lastSharedRow = RightArea.height - 1;
    const int rows[] = {0, lastSharedRow / 4, lastSharedRow / 2, 3 * lastSharedRow / 4, lastSharedRow};
    const int stripWidth = RightArea.x + RightArea.width - LeftArea.x;
    const double deadline = child.startedAt() + FrameTimeout;
    while (now() < deadline) {
        if (!child.running())
            throw std::runtime_error(subject.command.front() + " ended before it showed its window");
        const double seenAt = now();
        if (const auto found = display.findWindow(subject.title)) {
            origin = *found;
            bool shown = true;
            for (const int row : rows) {
                const QImage strip =
                    display.grab(origin.x + LeftArea.x, origin.y + LeftArea.y + row, stripWidth, 1);
                shown = rowMatches(strip, 0, subject.left, row) &&
                        rowMatches(strip, RightArea.x - LeftArea.x, subject.right, row);
                if (!shown)
                    break;
            }
            // A few rows are a quick test; the whole pictures decide.
            if (shown &&
                display.grab(origin.x + LeftArea.x, origin.y + LeftArea.y, LeftArea.width, LeftArea.height) ==
                    subject.left &&
                display.grab(origin.x + RightArea.x, origin.y + RightArea.y, RightArea.width,
                             RightArea.height) == subject.right)
                return seenAt;
        }
        sleepFor(ScreenPoll);
    }
    throw std::runtime_error(subject.command.front() + " did not show both pictures within " +
                             std::to_string(static_cast<int>(FrameTimeout)) + " s");
}

void stopAndWaitForWindowGone(Session &session, Child &child, const Subject &subject)
{
    child.stop();
    const double deadline = now() + WindowGoneTimeout;
    while (session.display.findWindow(subject.title) && now() < deadline)
        sleepFor(ScreenPoll);
}

void startOnce(Session &session, const Subject &subject, StartupFigures *figures)
{
    const auto child = launch(session, subject);
    ScreenPoint origin;
    const double shownAt = waitForPictures(session, *child, subject, origin);
    sleepFor(MemorySettle);
    const double peak = static_cast<double>(peakResidentKiB(child->pid())) / KiBPerMiB;
    stopAndWaitForWindowGone(session, *child, subject);
    if (figures != nullptr) {
        figures->seconds.push_back(shownAt - child->startedAt());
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

// Watches the step label until it has not changed for WalkOver seconds, or
// until `onChange`, which runs after every change and may take its time,
// returns false.
template <typename OnChange>
std::vector<LabelChange> watchStepLabel(Session &session, Child &child, ScreenPoint origin, OnChange onChange)
{
    VirtualDisplay &display = session.display;
    const ScreenPoint label = origin + topLeft(StepLabel);
    const auto look = [&] { return display.grab(label.x, label.y, StepLabel.width, StepLabel.height); };
    QImage last = look();
    std::vector<LabelChange> changes;
    const double start = now();
    double quietSince = start;
    while (now() - start < WalkTimeout) {
        if (!child.running())
            throw std::runtime_error("the program ended during a walk");
        const double seenAt = now();
        const QImage seen = look();
        if (seen != last) {
            last = seen;
            changes.push_back({seenAt, cpuSeconds(child.pid())});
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

ScreenPoint pressPoint(int i)
{
    const double angle = GoldenAngle * i;
    return {WalkStart.x + static_cast<int>(std::lround(PressRing * std::cos(angle))),
            WalkStart.y + static_cast<int>(std::lround(PressRing * std::sin(angle)))};
}

} // namespace

WalkFigures measureWalks(Session &session, const Subject &program, int presses)
{
    VirtualDisplay &display = session.display;
    const auto child = launch(session, program);
    ScreenPoint origin;
    waitForPictures(session, *child, program, origin);
    sleepFor(SettleAfterStart);
    const ScreenPoint leftArea = origin + topLeft(LeftArea);
    const ScreenPoint start = leftArea + WalkStart;

    WalkFigures figures;
    display.movePointer(start);
    const double cpuBefore = cpuSeconds(child->pid());
    const double clickedAt = now();
    display.click(start);
    const std::vector<LabelChange> steps =
        watchStepLabel(session, *child, origin, [](double) { return true; });
    if (steps.size() < 2)
        throw std::runtime_error("the walk showed no steps");
    figures.wallSeconds = steps.back().at - clickedAt;
    figures.cpuSeconds = steps.back().cpu - cpuBefore;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const double period = steps[i].at - steps[i - 1].at;
        if (i == 1 && period < FlashBeforeFirstPause)
            continue;
        figures.periods.push_back(period);
    }
    const ScreenPoint outcome = origin + topLeft(RightArea) + WalkStart;
    figures.outcomeShown = display.pixel(outcome) == qRgb(0, 0, 0);
    figures.peakMiB = static_cast<double>(peakResidentKiB(child->pid())) / KiBPerMiB;

    // The second walk: a press early in each pause, released off the canvas
    // so that it starts no walk of its own.
    int made = 0;
    bool started = false;
    display.click(start);
    watchStepLabel(session, *child, origin, [&](double changedAt) {
        if (!started) { // the first change is the walk's start, not a pause
            started = true;
            return true;
        }
        sleepFor(changedAt + PressIntoPause - now());
        const ScreenPoint at = leftArea + pressPoint(made++);
        const QRgb before = display.pixel(at);
        display.movePointer(at);
        const double pressedAt = now();
        display.pressButton();
        bool marked = false;
        while (now() - pressedAt < MarkTimeout) {
            if (display.pixel(at) != before) {
                figures.pressLatencies.push_back(now() - pressedAt);
                marked = true;
                break;
            }
            sleepFor(MarkPoll);
        }
        if (!marked)
            ++figures.pressesWithoutMark;
        display.movePointer(origin + ReleaseAt);
        display.releaseButton();
        return made < presses;
    });
    child->stop(); // the rest of this walk tells nothing new
    return figures;
}

} // namespace bench
