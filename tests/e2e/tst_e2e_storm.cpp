// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A storm of input on the real program: walks nested more than twenty deep,
// then a few thousand random presses, clicks, drags, double clicks, wheel
// turns and moves over every control and border, clicks on the link,
// resizes and minimizing, and at a random moment a close. The program must
// never crash or hang, must keep marking presses on the screen however
// deep the walks are nested, and must end with status 0. The storm is the
// same on every run: its random choices come from a fixed seed, which
// E2E_SEED changes (the seed is printed).
//
// Then ten thousand clicks inside the set, sent as fast as XTest takes them,
// each nesting a walk in the one before: the program must take them all,
// still follow the pointer, and end with status 0 when closed.
//
// How fast it answers (a press marked, the link lit, a close) is the
// benchmark's to measure, on a machine held quiet for it.
#include "expected.h"
#include "testrun.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

using namespace e2e;

namespace {

constexpr double StartTimeout = 30.0;
constexpr double ShowTimeout = 10.0;
constexpr quint64 DefaultSeed = 20261226;
// A press that has not shown on the screen after this is lost.
constexpr double MarkTimeout = 10.0;
// An answer to a ping within this shows the program is not hung.
constexpr double PingBound = 3.0;

constexpr int NestDepth = 24;   // walks started one inside the other
constexpr int WantedDepth = 20; // of which at least this many must be seen to end
constexpr int StormActions = 4000;
constexpr double StormSeconds = 35.0; // the random part stops here even if actions remain
constexpr int UnwindRowStep = 4;      // rows between the presses that end the nested walks

constexpr int DeepWalks = 10000; // nested by the burst of clicks
// Taking the burst may keep the program busy for a while, longer under the
// sanitizers; it must answer then.
constexpr double BurstAnswerTimeout = 120.0;

constexpr QPoint InsideTheSet(199, 198);
constexpr QPoint OffTheCanvas(200, 408);

void pace(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Presses whose walks never escape: all walks started from them keep
// running until c changes.
std::vector<QPoint> boundedPresses()
{
    std::vector<QPoint> presses;
    for (int y = 150; y <= 250; y += 5)
        for (int x = 170; x <= 240; x += 5)
            if (!walkFrom(QPoint(x, y)).escaped)
                presses.push_back({x, y});
    return presses;
}

// Runs of changed pixels in one column: each is the mark of one outcome.
int marksInColumn(const QImage &before, const QImage &after)
{
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        const bool changed = before.pixel(0, y) != after.pixel(0, y);
        if (changed && !inRun)
            ++runs;
        inRun = changed;
    }
    return runs;
}

} // namespace

class InputStorm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storm();
    void deepNesting();

private:
    void nestWalks();
    void probePress(const char *when);
    void checkPing(const char *when);
    void unwindAndCountWalks();
    void randomStorm();
    void closeAtRandomMoment();

    bool linkShown();
    void waitForInputAfterRestore();
    QPoint anywhere();
    QPoint onPicture1Anywhere();
    void clickWith(QPoint at, int button);

    VirtualDisplay m_display;
    Desktop &m_desktop = m_display.desktop();
    std::unique_ptr<ProgramRun> m_program;
    std::mt19937_64 m_random;
    quint64 m_seed = 0;
    std::vector<QPoint> m_bounded;
    int m_linkClicks = 0;
    double m_slowestMark = 0.0;
    double m_slowestPing = 0.0;
    int m_probes = 0;
};

void InputStorm::initTestCase()
{
    QVERIFY2(startDesktop(m_display), qPrintable(m_display.problem()));
    bool given = false;
    m_seed = qEnvironmentVariable("E2E_SEED").toULongLong(&given);
    if (!given)
        m_seed = DefaultSeed;
    qInfo("storm seed %llu (E2E_SEED=N gives another storm)", m_seed);
    m_random.seed(m_seed);
    m_bounded = boundedPresses();
    QVERIFY(m_bounded.size() > 20);
}

void InputStorm::init()
{
    m_program = programOn(m_display);
    QVERIFY2(m_program->start({}, StartTimeout), qPrintable(m_program->problem()));
    QVERIFY(
        waitUntil([this] { return countDifferences(m_program->grab(Picture1Area), colourPicture()) == 0; },
                  ShowTimeout, 20));
}

void InputStorm::cleanup() { endProgram(m_display, m_program); }

void InputStorm::storm()
{
    const double start = now();

    nestWalks();
    if (QTest::currentTestFailed())
        return;
    unwindAndCountWalks();
    if (QTest::currentTestFailed())
        return;
    randomStorm();
    if (QTest::currentTestFailed())
        return;
    closeAtRandomMoment();
    qInfo("storm took %.1f s; %d probes, slowest mark %.3f s, slowest ping %.3f s, %d link clicks",
          now() - start, m_probes, m_slowestMark, m_slowestPing, m_linkClicks);
}

void InputStorm::deepNesting()
{
    std::vector<QPoint> presses;
    for (const QPoint &p : m_bounded)
        presses.push_back(onPicture1(p));

    const double start = now();
    m_program->clickRepeatedly(presses, DeepWalks);
    const double sent = now() - start;
    // The second answer comes after whatever the first one overtook.
    for (int i = 0; i < 2; ++i)
        QVERIFY2(m_desktop.ping(m_program->window(), BurstAnswerTimeout).has_value(),
                 qPrintable(QStringLiteral("no answer to a ping after %1 nested walks").arg(DeepWalks)));
    // A ping is answered once the clicks are read, not once they are
    // handled. One more click, on the top-left corner, settles at once and
    // lights that corner of the right canvas dark green: when it shows,
    // every click of the burst has been handled. A press inside the set,
    // released off the canvas, then sends the outcomes of the walks below
    // elsewhere, so the corner stays lit.
    m_program->click(onPicture1(QPoint(0, 0)));
    m_program->press(onPicture1(InsideTheSet));
    m_program->moveTo(OffTheCanvas);
    m_program->release();
    const QRect corner(Picture2Area.topLeft(), QSize(1, 1));
    QVERIFY2(waitUntil([&] { return m_program->grab(corner).pixel(0, 0) == qRgb(0, 128, 0); },
                       BurstAnswerTimeout, 20),
             qPrintable(QStringLiteral("the click after %1 nested walks was never handled").arg(DeepWalks)));
    qInfo("%d clicks sent in %.1f s, handled after %.1f s", DeepWalks, sent, now() - start);

    const auto linkInk = [this](QRgb ink) {
        return countInk(m_program->grab(LinkBand), ink, WindowBackground) > 0;
    };
    QVERIFY2(linkInk(LinkBlue) && !linkInk(LinkRed), "the link is not blue after the clicks");
    const double moved = now();
    m_program->moveTo(OverLink);
    const bool red = waitUntil([&] { return linkInk(LinkRed) && !linkInk(LinkBlue); }, ShowTimeout, 1);
    qInfo("the link turned red %.3f s after the move", now() - moved);
    QVERIFY2(red,
             qPrintable(QStringLiteral("with %1 walks nested the link did not turn red").arg(DeepWalks)));

    const ExitResult exit = m_program->close(ExitTimeout);
    qInfo("closed after %.3f s", exit.seconds);
    QVERIFY2(exit.ended, "the program did not end after the close");
    QVERIFY2(!exit.crashed, "the program crashed");
    QCOMPARE(exit.status, 0);
}

// Walk after walk, each clicked during the pause of the one before. The
// answer to each ping comes from the pause of the walk just started, so it
// shows that the click was taken and the new walk is running.
void InputStorm::nestWalks()
{
    m_program->click(onPicture1(InsideTheSet));
    for (int depth = 2; depth <= NestDepth; ++depth) {
        const QPoint press =
            m_bounded[std::uniform_int_distribution<std::size_t>(0, m_bounded.size() - 1)(m_random)];
        m_program->click(onPicture1(press));
        checkPing("while nesting walks");
        if (QTest::currentTestFailed())
            return;
        if (depth % 6 == 0)
            probePress("with walks nested deep");
    }
    for (int i = 0; i < 4 && !QTest::currentTestFailed(); ++i)
        probePress("with walks nested deep");
}

// Holds a press on a pixel of the left canvas whose colour has no red and
// waits for the mark. Every colour a walk draws in has red in it, so the
// pixel turns reddish exactly when the press is marked. Released off the
// canvas, the press completes no click.
void InputStorm::probePress(const char *when)
{
    const QRect visible = QRect(QPoint(0, 0), m_program->clientRect().size()) & Picture1Area;
    const QImage left = m_program->grab(visible);
    std::vector<QPoint> candidates;
    for (const QPoint &p : m_bounded) {
        const QPoint at = onPicture1(p) - visible.topLeft();
        if (left.rect().contains(at) && qRed(left.pixel(at)) == 0)
            candidates.push_back(p);
    }
    for (int tries = 0; candidates.size() < 8 && tries < 200; ++tries) {
        const QPoint at(std::uniform_int_distribution<int>(0, left.width() - 1)(m_random),
                        std::uniform_int_distribution<int>(0, left.height() - 1)(m_random));
        if (qRed(left.pixel(at)) == 0)
            candidates.push_back(at + visible.topLeft() - Picture1Area.topLeft());
    }
    if (candidates.empty())
        return;
    const QPoint probe =
        candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(m_random)];
    const double pressed = now();
    m_program->press(onPicture1(probe));
    const bool marked =
        waitUntil([&] { return qRed(m_program->pixel(onPicture1(probe))) != 0; }, MarkTimeout, 1);
    const double latency = now() - pressed;
    m_program->moveTo(OffTheCanvas);
    m_program->release();
    ++m_probes;
    m_slowestMark = std::max(m_slowestMark, latency);
    QVERIFY2(marked, qPrintable(QStringLiteral("a press at (%1,%2) %3 was not marked after %4 s")
                                    .arg(probe.x())
                                    .arg(probe.y())
                                    .arg(QLatin1String(when))
                                    .arg(latency)));
}

void InputStorm::checkPing(const char *when)
{
    const auto answer = m_desktop.ping(m_program->window(), PingBound);
    QVERIFY2(answer.has_value(),
             qPrintable(QStringLiteral("no answer to a ping %1").arg(QLatin1String(when))));
    m_slowestPing = std::max(m_slowestPing, *answer);
}

// Presses (no clicks) down the left edge of the canvas, where every c lies
// outside the circle: each nested walk then ends at its next step, lighting
// the row pressed last in the first column of the right canvas. No walk is
// started here, so every mark that appears is the end of a walk that was
// running, nested, before.
void InputStorm::unwindAndCountWalks()
{
    const QRect column(Picture2Area.topLeft(), QSize(1, Picture2Area.height()));
    const QImage before = m_program->grab(column);
    int marks = 0;
    double lastNewMark = now();
    for (int row = 1; row < Picture2Area.height() - 1; row += UnwindRowStep) {
        m_program->press(onPicture1({0, row}));
        m_program->moveTo(OffTheCanvas);
        m_program->release();
        pace(100);
        const int seen = marksInColumn(before, m_program->grab(column));
        if (seen > marks) {
            marks = seen;
            lastNewMark = now();
        } else if (now() - lastNewMark > 1.5) {
            break; // every walk has ended
        }
    }
    qInfo("walks seen ending after nesting: %d (nested %d)", marks, NestDepth);
    QVERIFY2(marks >= WantedDepth, qPrintable(QStringLiteral("only %1 nested walks ended").arg(marks)));
    checkPing("after the nested walks ended");
}

bool InputStorm::linkShown()
{
    const QSize size = m_program->clientRect().size();
    return size.width() > LinkBand.right() && size.height() > LinkBand.bottom();
}

// Input that reaches the window within a few milliseconds of its restore is
// lost on this desktop, by any Qt program (the toolkit has not yet taken
// the window back as shown), and a lost release would unbalance the storm's
// count of link clicks. So after a restore the storm waits until moves show
// again: over the link it turns red, over the bare background blue.
void InputStorm::waitForInputAfterRestore()
{
    const auto look = [this](QRgb ink) {
        return countInk(m_program->grab(LinkBand), ink, WindowBackground) > 0;
    };
    const bool flowing = waitUntil(
        [&] {
            m_program->moveTo(OverLink);
            if (!waitUntil([&] { return look(LinkRed) && !look(LinkBlue); }, 0.05, 2))
                return false;
            m_program->moveTo(BareLeftEdge);
            return waitUntil([&] { return look(LinkBlue) && !look(LinkRed); }, 0.05, 2);
        },
        ShowTimeout, 1);
    QVERIFY2(flowing, "the window takes no input after being restored");
}

QPoint InputStorm::anywhere()
{
    const QSize size = m_program->clientRect().size();
    std::uniform_int_distribution<int> pick(0, 9);
    const int kind = pick(m_random);
    QPoint at;
    if (kind < 3) {
        // On a border: the canvases' frames, the labels' edges, the window's edge.
        static const int columns[] = {0,   1,   2,   3,   398, 399, 400, 401, 402, 403,
                                      797, 798, 799, 800, 448, 552, 592, 600, 704, 736};
        static const int rows[] = {0,   1,   2,   3,   396, 397, 398, 399, 400,
                                   401, 408, 432, 416, 440, 512, 525, 528, 531};
        at = {columns[std::uniform_int_distribution<std::size_t>(0, std::size(columns) - 1)(m_random)],
              std::uniform_int_distribution<int>(0, size.height() - 1)(m_random)};
        if (kind == 1)
            at = {std::uniform_int_distribution<int>(0, size.width() - 1)(m_random),
                  rows[std::uniform_int_distribution<std::size_t>(0, std::size(rows) - 1)(m_random)]};
    } else {
        at = {std::uniform_int_distribution<int>(-8, size.width() + 7)(m_random),
              std::uniform_int_distribution<int>(-8, size.height() + 7)(m_random)};
    }
    return at;
}

QPoint InputStorm::onPicture1Anywhere()
{
    return onPicture1({std::uniform_int_distribution<int>(0, Picture1Area.width() - 1)(m_random),
                       std::uniform_int_distribution<int>(0, Picture1Area.height() - 1)(m_random)});
}

// Any button, with or without Shift or Control held; never on the link,
// whose clicks are counted apart.
void InputStorm::clickWith(QPoint at, int button)
{
    if (LinkBand.adjusted(-4, -4, 4, 4).contains(at))
        at = OffTheCanvas;
    const int modifier = std::uniform_int_distribution<int>(0, 3)(m_random);
    const char *key = modifier == 1 ? "Shift_L" : modifier == 2 ? "Control_L" : nullptr;
    if (key)
        m_desktop.setKey(key, true);
    m_program->click(at, button);
    if (key)
        m_desktop.setKey(key, false);
}

void InputStorm::randomStorm()
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> button(1, 3);
    const double end = now() + StormSeconds;
    int actions = 0, canvasClicks = 0, drags = 0, resizes = 0, minimizes = 0;
    for (; actions < StormActions && now() < end && !QTest::currentTestFailed(); ++actions) {
        const int roll = percent(m_random);
        if (roll < 30) {
            m_program->moveTo(anywhere());
        } else if (roll < 44) {
            clickWith(onPicture1Anywhere(), button(m_random));
            ++canvasClicks;
        } else if (roll < 60) {
            clickWith(anywhere(), button(m_random));
        } else if (roll < 72) {
            // A drag: pressed on one place, moved through others, released
            // on another, onto or off the canvas where it started.
            const int b = button(m_random);
            QPoint from = percent(m_random) < 50 ? onPicture1Anywhere() : anywhere();
            if (LinkBand.adjusted(-4, -4, 4, 4).contains(from))
                from = OffTheCanvas;
            m_program->press(from, b);
            for (int i = std::uniform_int_distribution<int>(1, 6)(m_random); i > 0; --i)
                m_program->moveTo(percent(m_random) < 50 ? onPicture1Anywhere() : anywhere());
            m_program->release(b);
            ++drags;
        } else if (roll < 80) {
            const QPoint at = percent(m_random) < 60 ? onPicture1Anywhere() : anywhere();
            const int b = button(m_random);
            clickWith(at, b);
            clickWith(at, b);
        } else if (roll < 86) {
            m_program->moveTo(anywhere());
            const int wheel = percent(m_random) < 50 ? 4 : 5;
            m_desktop.setButton(wheel, true);
            m_desktop.setButton(wheel, false);
        } else if (roll < 90) {
            m_program->moveTo(percent(m_random) < 50 ? OverLink : BareBackground);
        } else if (roll < 92) {
            if (linkShown()) {
                m_program->click(OverLink);
                ++m_linkClicks;
            }
        } else if (roll < 93) {
            const QSize size = percent(m_random) < 40
                                   ? ClientSize
                                   : QSize(std::uniform_int_distribution<int>(320, 1000)(m_random),
                                           std::uniform_int_distribution<int>(240, 800)(m_random));
            m_desktop.resize(m_program->window(), size);
            // Never smaller than its controls.
            const QSize taken = size.expandedTo(ClientSize);
            QVERIFY2(waitUntil([&] { return m_program->clientRect().size() == taken; }, ShowTimeout),
                     "the window did not take its new size");
            ++resizes;
        } else if (roll < 94 && minimizes < 12 && linkShown()) {
            const XWindow window = m_program->window();
            m_desktop.iconify(window);
            QVERIFY2(waitUntil([&] { return !m_desktop.isViewable(window); }, ShowTimeout),
                     "the window did not minimize");
            m_desktop.restore(window);
            QVERIFY2(waitUntil([&] { return m_desktop.isViewable(window); }, ShowTimeout),
                     "the window did not come back");
            waitForInputAfterRestore();
            ++minimizes;
        } else if (roll < 97) {
            m_program->moveTo(anywhere());
        } else {
            clickWith(onPicture1Anywhere(), button(m_random));
            ++canvasClicks;
        }
        if (actions % 100 == 99)
            checkPing("during the storm");
        if (actions % 250 == 125)
            probePress("during the storm");
        pace(std::uniform_int_distribution<int>(2, 8)(m_random));
    }
    qInfo("random storm: %d actions (%d clicks on the left canvas, %d drags, %d resizes, %d minimizes)",
          actions, canvasClicks, drags, resizes, minimizes);
}

// A few more random actions, then the close, by WM_DELETE_WINDOW or by the
// desktop's close command, with whatever walks are running.
void InputStorm::closeAtRandomMoment()
{
    const int more = std::uniform_int_distribution<int>(0, 40)(m_random);
    for (int i = 0; i < more; ++i) {
        clickWith(std::uniform_int_distribution<int>(0, 1)(m_random) ? onPicture1Anywhere() : anywhere(),
                  std::uniform_int_distribution<int>(1, 3)(m_random));
        pace(std::uniform_int_distribution<int>(2, 30)(m_random));
    }
    QVERIFY2(waitUntil([this] { return m_display.openedAddresses().size() >= m_linkClicks; }, ShowTimeout),
             qPrintable(QStringLiteral("%1 link clicks, %2 requests to open")
                            .arg(m_linkClicks)
                            .arg(m_display.openedAddresses().size())));
    const QStringList opened = m_display.openedAddresses();
    QCOMPARE(opened.size(), m_linkClicks);
    for (const QString &request : opened)
        QCOMPARE(request, pageAddress());

    const bool byWindowManager = std::uniform_int_distribution<int>(0, 1)(m_random) == 1;
    const double start = now();
    if (byWindowManager)
        m_desktop.askWindowManagerToClose(m_program->window());
    else
        m_desktop.askToClose(m_program->window());
    const ExitResult exit = m_program->waitForExit(ExitTimeout);
    qInfo("closed %s after %.3f s", byWindowManager ? "by the desktop" : "by WM_DELETE_WINDOW",
          now() - start);
    QVERIFY2(exit.ended, "the program did not end after the close");
    QVERIFY2(!exit.crashed, "the program crashed");
    QCOMPARE(exit.status, 0);
    const QByteArray printed = m_program->printed();
    QVERIFY2(printed.isEmpty(), printed.constData());
}

QTEST_MAIN(InputStorm)
#include "tst_e2e_storm.moc"
