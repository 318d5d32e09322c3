// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The walk's pace on a real X desktop when the program is stopped in the
// middle of a walk (SIGSTOP, a suspended laptop, a debugger): when it runs
// again it goes on at its pace, and the swatch still shows the colour of
// every count in turn, none skipped, up to the outcome. Each row is a whole
// 99-step walk, about 20 s of waiting, so each runs as a test of its own
// (tests/e2e/CMakeLists.txt), beside the others.
#include "expected.h"
#include "testrun.h"

#include <QTest>

#include <csignal>

using namespace e2e;

namespace {

constexpr double StartTimeout = 30.0;
constexpr double ShowTimeout = 10.0; // for a change on the screen to appear
constexpr double StepSeconds = 0.2;

// A press inside the set: its walk runs all 99 steps.
constexpr QPoint InsideTheSet(199, 198);

} // namespace

class PaceOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stallKeepsThePace_data();
    void stallKeepsThePace();

private:
    QImage swatch() { return m_program->grab(inside(Label4Rect)); }

    VirtualDisplay m_display;
    std::unique_ptr<ProgramRun> m_program;
};

void PaceOnDesktop::initTestCase()
{
    QVERIFY2(startDesktop(m_display), qPrintable(m_display.problem()));
    colourPicture(); // made once, before any timing starts
}

void PaceOnDesktop::init()
{
    m_program = programOn(m_display);
    QVERIFY2(m_program->start({}, StartTimeout), qPrintable(m_program->problem()));
    QVERIFY2(
        waitUntil([this] { return countDifferences(m_program->grab(Picture1Area), colourPicture()) == 0; },
                  ShowTimeout, 20),
        "the colour picture was not shown");
}

void PaceOnDesktop::cleanup() { endProgram(m_display, m_program); }

void PaceOnDesktop::stallKeepsThePace_data()
{
    QTest::addColumn<double>("stall");
    QTest::newRow("stopped for 0.45 s") << 0.45;
    QTest::newRow("stopped for 3 s") << 3.0;
}

void PaceOnDesktop::stallKeepsThePace()
{
    QFETCH(double, stall);
    // The walk has paused after its first step when the swatch shows the
    // colour of the count 2.
    m_program->click(onPicture1(InsideTheSet));
    QVERIFY2(waitUntil(
                 [this] {
                     const QImage inner = swatch();
                     return !inner.isNull() &&
                            countColour(inner, paletteColour(3)) == inner.width() * inner.height();
                 },
                 ShowTimeout, 10),
             "the walk from inside the set did not reach its first pause");
    sleepFor(5 * StepSeconds + StepSeconds / 2);
    const auto pid = static_cast<pid_t>(m_program->pid());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    sleepFor(stall);
    QCOMPARE(::kill(pid, SIGCONT), 0);

    // The palette index of each colour the swatch takes, in order; mixed
    // frames (a grab during a repaint) are passed over.
    std::vector<int> seen;
    const double end = now() + mandel::MaxPoints * StepSeconds + ShowTimeout;
    while (now() < end && (seen.empty() || seen.back() != 0)) {
        const QImage inner = swatch();
        const QRgb colour = inner.isNull() ? 0 : inner.pixel(0, 0);
        if (!inner.isNull() && countColour(inner, colour) == inner.width() * inner.height()) {
            for (int index = 0; index < 16; ++index) {
                if (paletteColour(index) == colour && (seen.empty() || seen.back() != index))
                    seen.push_back(index);
            }
        }
        sleepFor(0.01);
    }
    QVERIFY2(!seen.empty() && seen.back() == 0, "the walk did not end in black");
    // Counts 2 to 100 have the indexes (count mod 15) + 1; 100 has 11.
    QVERIFY2(seen.size() >= 3 && seen[seen.size() - 2] == mandel::escapeIndex(mandel::MaxPoints),
             "the last count was not shown");
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
        QVERIFY2(seen[i] == seen[i - 1] % 15 + 1,
                 qPrintable(QStringLiteral("the swatch went from index %1 to %2: a count was skipped")
                                .arg(seen[i - 1])
                                .arg(seen[i])));
    }
}

QTEST_MAIN(PaceOnDesktop)
#include "tst_e2e_pace.moc"
