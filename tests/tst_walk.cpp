// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The orbit walk and its outcome, driven against a recording view with a
// clock of its own, so every step, pause and nested event is under the
// test's control.
#include "explorer/walk.h"
#include "tests/support/rgb.h"

#include <QTest>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

using namespace mandel;

namespace {

constexpr float W = 398.0f;
constexpr float H = 397.0f;
constexpr double Pause = 0.2;

struct Op {
    enum Kind { Restore, Circle1, Line1, Circle2, Pixel2, Text, Swatch, Sight, MoveSight } kind;
    Rgb colour{};
    PixelPoint a{};
    PixelPoint b{};
    std::string text{};
    bool visible = false;
};

// Records what a walk does to the controls.
class RecordingView : public WalkView
{
public:
    std::vector<Op> ops;
    Rgb colour1{0, 0, 0};
    Rgb colour2{0, 0, 0};
    double now = 0.0;                                    // the session's clock
    std::vector<std::pair<double, std::string>> changes; // of the counter's text, with their times

    float picture1Width() const override { return W; }
    float picture1Height() const override { return H; }
    void restorePicture1() override { ops.push_back({Op::Restore}); }
    void setPicture1Colour(Rgb c) override { colour1 = c; }
    void picture1Circle(CircleShape c) override
    {
        ops.push_back({Op::Circle1, colour1, {c.centreX, c.centreY}, {c.radius, 0}});
    }
    void picture1Line(PixelPoint from, PixelPoint to, Rgb c) override
    {
        ops.push_back({Op::Line1, c, from, to});
    }
    void setPicture2Colour(Rgb c) override { colour2 = c; }
    void picture2Circle(CircleShape c) override
    {
        ops.push_back({Op::Circle2, colour2, {c.centreX, c.centreY}, {c.radius, 0}});
    }
    void picture2Pixel(PixelPoint at, Rgb c) override { ops.push_back({Op::Pixel2, c, at}); }
    void setSightVisible(bool v) override { ops.push_back({Op::Sight, {}, {}, {}, {}, v}); }
    void moveSight(PixelPoint p) override { ops.push_back({Op::MoveSight, {}, p}); }
    void setStepText(const std::string &t) override
    {
        ops.push_back({Op::Text, {}, {}, {}, t});
        if (changes.empty() || changes.back().second != t)
            changes.emplace_back(now, t);
    }
    void setSwatch(Rgb c) override { ops.push_back({Op::Swatch, c}); }

    std::vector<Op> of(Op::Kind kind) const
    {
        std::vector<Op> found;
        for (const Op &op : ops)
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> found;
        for (const Op &op : of(Op::Text))
            if (found.empty() || found.back() != op.text)
                found.push_back(op.text);
        return found;
    }
    Rgb lastSwatch() const { return of(Op::Swatch).back().colour; }
    const Op &lastOf(Op::Kind kind) const
    {
        for (auto it = ops.rbegin(); it != ops.rend(); ++it)
            if (it->kind == kind)
                return *it;
        throw std::logic_error("no such operation");
    }
};

ExplorerState pressAt(float x, float y);

// The window's side of a walk with a clock of its own: the explorer state,
// the stack of walks and one timer, and user input scheduled at given times.
// Input that is due no later than the timer is handled first, as pending
// events are before the timer's turn.
struct Session {
    RecordingView view;
    ExplorerState state;
    WalkStack walks{Pause};
    double clock = 1000.0;
    double lateness = 0.0; // how late the timer wakes
    // One wake-up of the timer, counted from 0, held up by a stall.
    std::size_t stalledWake = std::numeric_limits<std::size_t>::max();
    double stall = 0.0;
    std::optional<double> due;
    std::multimap<double, std::function<void()>> input;
    std::vector<double> wakes; // when advance() ran

    void press(float x, float y) { state = pressAt(x, y); }
    void click()
    {
        view.now = clock;
        schedule(walks.click(state, view, clock));
    }
    void schedule(NextAdvance next)
    {
        due = next.when == NextAdvance::When::Never    ? std::nullopt
              : next.when == NextAdvance::When::AtOnce ? std::optional(clock)
                                                       : std::optional(next.at);
    }
    void walkFrom(float x, float y)
    {
        press(x, y);
        click();
    }
    void at(double t, std::function<void()> handler) { input.emplace(t, std::move(handler)); }

    void run(double until = std::numeric_limits<double>::infinity())
    {
        for (;;) {
            const double late = lateness + (wakes.size() == stalledWake ? stall : 0.0);
            const double timer = due ? std::max(*due + late, clock) : until;
            const auto next = input.begin();
            if (next != input.end() && next->first <= std::min(timer, until)) {
                clock = std::max(clock, next->first);
                const auto handler = next->second;
                input.erase(next);
                handler();
                continue;
            }
            if (!due || timer > until)
                return;
            clock = timer;
            wakes.push_back(clock);
            view.now = clock;
            schedule(walks.advance(state, view, clock));
        }
    }
};

ExplorerState pressAt(float x, float y) { return selectPoint(x, y, W, H); }

struct Outcome {
    std::string text;
    Rgb swatch;
    Rgb mark;
    bool sightShown;
};

Outcome outcomeOf(const RecordingView &view)
{
    return {view.lastOf(Op::Text).text, view.lastSwatch(), view.lastOf(Op::Pixel2).colour,
            view.lastOf(Op::Sight).visible};
}

} // namespace

class TestWalk : public QObject
{
    Q_OBJECT

private slots:
    void pressStoresTheExplorerState()
    {
        const ExplorerState s = pressAt(397.0f, 2.5f);
        QCOMPARE(s.clickX, 397.0f);
        QCOMPARE(s.clickY, std::int16_t(2)); // the half goes to the even row
        QCOMPARE(s.cReal, static_cast<float>(792.0 / 398.0));
        QCOMPARE(s.cImag, static_cast<float>(2.0 - 2.5 / 397.0 * 4.0)); // from y itself
    }

    void immediateEscapeSettlesAtOnce()
    {
        Session session;
        session.walkFrom(0, 0);

        QVERIFY(!session.due);
        QCOMPARE(session.walks.depth(), std::size_t(0));
        const RecordingView &view = session.view;
        QVERIFY(view.of(Op::Line1).empty());
        QCOMPARE(view.ops.front().kind, Op::Sight);
        QCOMPARE(view.ops.front().visible, false);
        QCOMPARE(view.ops[1].kind, Op::Restore);
        const auto circles = view.of(Op::Circle1);
        QCOMPARE(circles.size(), std::size_t(2));
        QCOMPARE(circles[0].a.x, 199.0f); // the escape circle, then c at the pressed pixel
        QCOMPARE(circles[0].b.x, 197.5f);
        QCOMPARE(circles[1].colour, (Rgb{255, 0, 0}));
        QCOMPARE(circles[1].a.x, 0.0f);
        QCOMPARE(circles[1].a.y, 0.0f);
        QCOMPARE(view.texts(), (std::vector<std::string>{" 0", "1"}));
        const Rgb darkGreen{0, 128, 0};
        QCOMPARE(view.lastSwatch(), darkGreen);
        QCOMPARE(view.lastOf(Op::Circle2).colour, darkGreen);
        QCOMPARE(view.lastOf(Op::Pixel2).colour, darkGreen);
        QCOMPARE(view.lastOf(Op::Pixel2).a.x, 0.0f);
        QVERIFY(view.of(Op::MoveSight).empty());
        QCOMPARE(view.colour1, (Rgb{255, 0, 0}));
    }

    void walksEndTheWayTheyShould_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rgb>("colour");
        QTest::newRow("escape at point 2") << 397.0f << 198.0f << 1 << " 2" << Palette16[3];
        QTest::newRow("escape at point 5") << 100.0f << 150.0f << 4 << " 5" << Palette16[6];
        QTest::newRow("escape at point 100") << 138.0f << 154.0f << 99 << " 100" << Palette16[11];
        QTest::newRow("no escape") << 199.0f << 198.0f << 99 << "100" << Palette16[0];
    }
    void walksEndTheWayTheyShould()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(int, lines);
        QFETCH(QString, text);
        QFETCH(Rgb, colour);
        Session session;
        session.walkFrom(x, y);
        session.run();

        const RecordingView &view = session.view;
        QCOMPARE(view.of(Op::Line1).size(), std::size_t(lines));
        const Outcome outcome = outcomeOf(view);
        QCOMPARE(QString::fromStdString(outcome.text), text);
        QCOMPARE(outcome.swatch, colour);
        QCOMPARE(outcome.mark, colour);
        QCOMPARE(view.lastOf(Op::Circle2).colour, colour);
        QCOMPARE(view.lastOf(Op::Pixel2).a.x, x);
        QCOMPARE(view.lastOf(Op::Pixel2).a.y, y);
        QVERIFY(outcome.sightShown);
        QCOMPARE(session.walks.depth(), std::size_t(0));
    }

    // Every orbit point gets a red circle, then the line that ends in it in
    // the colour of the step it completes; the counter counts from " 0".
    // From (100, 150) the orbit's pixels are these, the fifth point outside
    // the circle.
    void stepsDrawPointsAndLines()
    {
        Session session;
        session.walkFrom(100.0f, 150.0f);
        session.run();

        const std::vector<PixelPoint> points{{100, 150}, {174, 247}, {82, 127}, {183, 318}, {-42, 114}};
        const auto lines = session.view.of(Op::Line1);
        const auto circles = session.view.of(Op::Circle1);
        QCOMPARE(circles.size(), std::size_t(1 + 5));
        QCOMPARE(lines.size(), std::size_t(4));
        for (std::size_t k = 0; k < 4; ++k) {
            QCOMPARE(lines[k].colour, stepColour(static_cast<std::int16_t>(k + 1)));
            QCOMPARE(lines[k].a.x, points[k].x);
            QCOMPARE(lines[k].a.y, points[k].y);
            QCOMPARE(lines[k].b.x, points[k + 1].x);
            QCOMPARE(lines[k].b.y, points[k + 1].y);
            QCOMPARE(circles[k + 2].a.x, points[k + 1].x);
            QCOMPARE(circles[k + 2].a.y, points[k + 1].y);
            QCOMPARE(circles[k + 2].colour, (Rgb{255, 0, 0}));
        }
        QCOMPARE(lines[0].colour, (Rgb{30, 65, 107}));
        QCOMPARE(session.view.texts(), (std::vector<std::string>{" 0", " 2", " 3", " 4", " 5"}));
    }

    void escapeAtPoint2GoesFarOutside()
    {
        Session session;
        session.walkFrom(397, 198);
        session.run();
        const Op line = session.view.of(Op::Line1).front();
        QCOMPARE(line.colour, (Rgb{30, 65, 107}));
        QCOMPARE(line.b.x, 789.0f);
        QCOMPARE(line.b.y, 196.0f);
        QCOMPARE(session.view.texts(), (std::vector<std::string>{" 0", " 2"}));
    }

    // A c whose squared modulus is exactly 4 is not settled at once.
    void squaredModulusOfFourTakesSteps()
    {
        Session session;
        session.state = {0.0f, 198, -2.0f, 0.0f};
        session.click();
        session.run();
        QCOMPARE(session.view.of(Op::Line1).size(), std::size_t(1));
        QCOMPARE(session.view.lastOf(Op::Text).text, std::string(" 2"));
    }

    // The counter and swatch change at the first poll of a pause, after the
    // events already pending, not with the step itself.
    void theCountShowsAtTheFirstPoll()
    {
        Session session;
        session.walkFrom(100.0f, 150.0f);
        QCOMPARE(session.view.lastOf(Op::Text).text, std::string(" 0"));
        QCOMPARE(*session.due, session.clock); // the first poll is due at once
        session.run(session.clock);
        QCOMPARE(session.view.lastOf(Op::Text).text, std::string(" 2"));
        QCOMPARE(session.view.lastSwatch(), Palette16[static_cast<std::size_t>(escapeIndex(2))]);
        QCOMPARE(*session.due, 1000.0 + Pause);
    }

    // A stall (the program stopped, or starved of the processor) holds up
    // one wake-up of the timer: a step's, or the one that shows the count of
    // a step just drawn. Afterwards the walk keeps its pace: every count is
    // shown, once and for a whole pause, and no two steps are drawn without
    // a pause between them.
    void aStallDoesNotRushTheWalk_data()
    {
        QTest::addColumn<int>("wake"); // wake-ups alternate: a count, a step, a count, ...
        QTest::addColumn<double>("stall");
        QTest::newRow("a step 0.25 s late") << 9 << 0.25;
        QTest::newRow("a step 0.45 s late") << 9 << 0.45;
        QTest::newRow("a step 3 s late") << 9 << 3.0;
        QTest::newRow("a count 0.25 s late") << 10 << 0.25;
        QTest::newRow("a count 3 s late") << 10 << 3.0;
        QTest::newRow("the last step 0.45 s late") << 195 << 0.45;
        QTest::newRow("the outcome 0.45 s late") << 197 << 0.45;
    }
    void aStallDoesNotRushTheWalk()
    {
        QFETCH(int, wake);
        QFETCH(double, stall);
        Session session;
        session.stalledWake = static_cast<std::size_t>(wake);
        session.stall = stall;
        session.walkFrom(199, 198);
        session.run();

        std::vector<std::string> wanted{" 0"};
        for (std::int16_t n = 2; n <= MaxPoints; ++n)
            wanted.push_back(countText(n));
        wanted.emplace_back("100");
        QCOMPARE(session.view.texts(), wanted);
        const auto &changes = session.view.changes;
        for (std::size_t i = 1; i + 1 < changes.size(); ++i) {
            const double shown = changes[i + 1].first - changes[i].first;
            QVERIFY2(shown >= Pause - 1e-9, qPrintable(QStringLiteral("%1 shown for %2 s")
                                                           .arg(QString::fromStdString(changes[i].second))
                                                           .arg(shown)));
        }
        // The walk takes its 99 pauses and the stall, and not much more.
        QVERIFY(session.clock - 1000.0 <= 99 * Pause + stall + Pause + 1e-9);
    }

    // Each pause ends 0.2 s after its step was due, so timer wake-ups that
    // come late do not add up: 99 pauses take 19.8 s plus one late wake-up.
    void pausesRunFromWhenTheStepWasDue()
    {
        Session session;
        session.lateness = 0.004;
        session.walkFrom(199, 198);
        session.run();
        QCOMPARE(session.view.lastOf(Op::Text).text, std::string("100"));
        QCOMPARE(session.wakes.size(), std::size_t(2 * 99)); // a first poll and an end per pause
        QVERIFY(std::abs(session.clock - (1000.0 + 99 * Pause + 0.004)) < 1e-9);
    }

    void sightPosition_data()
    {
        QTest::addColumn<float>("clickX");
        QTest::addColumn<int>("clickY");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::newRow("(200, 100)") << 200.0f << 100 << 185.0f << 85.0f;
        QTest::newRow("clickX 16") << 16.0f << 100 << 1.0f << 85.0f;
        QTest::newRow("clickX 15") << 15.0f << 100 << 1.0f << 85.0f;
        QTest::newRow("clickX 0") << 0.0f << 100 << 1.0f << 85.0f;
        QTest::newRow("clickY 3") << 200.0f << 3 << 185.0f << -12.0f;
        QTest::newRow("fractional clickX") << 100.5f << 50 << 85.5f << 35.0f;
        QTest::newRow("beyond the shown columns") << 396.0f << 395 << 381.0f << 380.0f;
    }
    void sightPosition()
    {
        QFETCH(float, clickX);
        QFETCH(int, clickY);
        QFETCH(float, left);
        QFETCH(float, top);
        const PixelPoint p = mandel::sightPosition(clickX, static_cast<std::int16_t>(clickY));
        QCOMPARE(p.x, left);
        QCOMPARE(p.y, top);
    }

    void nextWalkStartsInTheLastColour_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<Rgb>("colour");
        QTest::newRow("after steps: the last line's") << 100.0f << 150.0f << stepColour(4);
        QTest::newRow("after an immediate escape: red") << 0.0f << 0.0f << Rgb{255, 0, 0};
    }
    void nextWalkStartsInTheLastColour()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(Rgb, colour);
        Session session;
        session.walkFrom(x, y);
        session.run();
        const std::size_t before = session.view.ops.size();
        session.walkFrom(199, 198);
        QCOMPARE(session.view.ops[before + 2].kind, Op::Circle1);
        QCOMPARE(session.view.ops[before + 2].colour, colour);
    }

    // A press during a pause: the walk goes on with the new c and lights the
    // new press position, in the colour of its own count.
    void pressDuringAPauseRedirectsTheWalk()
    {
        Session session;
        session.walkFrom(199, 198);
        session.at(1000.0 + 2.5 * Pause, [&] { session.press(397, 198); });
        session.run();

        // Three steps with c near 0; from there the new c needs two more to
        // leave the circle (point 5 lands just inside it, at r = 3.96).
        const RecordingView &view = session.view;
        QCOMPARE(view.of(Op::Line1).size(), std::size_t(5));
        QCOMPARE(view.lastOf(Op::Text).text, std::string(" 6"));
        QCOMPARE(view.lastOf(Op::Pixel2).a.x, 397.0f);
        QCOMPARE(view.lastOf(Op::Pixel2).colour, countColour(6, true));
        QCOMPARE(view.lastOf(Op::MoveSight).a.x, 382.0f);
    }

    // A click during a pause runs a whole walk over the running one, which
    // waits. When it is over the outer walk sets the counter and swatch back
    // to its own count at once and goes on drawing over the inner walk's
    // picture.
    void clickDuringAPauseNestsAWholeWalk()
    {
        Session session;
        session.walkFrom(100.0f, 150.0f);
        std::size_t innerStart = 0;
        std::size_t innerEnd = 0;
        session.at(1000.0 + 1.5 * Pause, [&] {
            innerStart = session.view.ops.size();
            session.walkFrom(397, 198);
        });
        session.at(1000.0 + 1.6 * Pause, [&] {
            QCOMPARE(session.walks.depth(), std::size_t(2));
            session.press(100.0f, 150.0f); // the first point again
        });
        session.run(1000.0 + 2.6 * Pause);
        QCOMPARE(session.walks.depth(), std::size_t(1));
        for (std::size_t i = innerStart; i < session.view.ops.size(); ++i)
            if (session.view.ops[i].kind == Op::Pixel2)
                innerEnd = i + 1;
        session.run();

        const RecordingView &view = session.view;
        QCOMPARE(view.of(Op::Restore).size(), std::size_t(2));
        // The inner walk: one step, its pause, its outcome; the outer walk
        // takes no step meanwhile.
        QCOMPARE(view.ops[innerEnd - 1].colour, Palette16[3]);
        QCOMPARE(view.of(Op::Line1)[2].colour, stepColour(1)); // the inner walk's one line
        QCOMPARE(view.ops[innerEnd].kind, Op::Text);           // then the outer count, at once
        QCOMPARE(view.ops[innerEnd].text, std::string(" 3"));
        QCOMPARE(view.ops[innerEnd + 1].colour, Palette16[static_cast<std::size_t>(escapeIndex(3))]);
        // Its pause ran out meanwhile: its next step comes at once.
        QCOMPARE(view.ops[innerEnd + 2].kind, Op::Circle1);
        QCOMPARE(view.of(Op::Line1).size(), std::size_t(2 + 1 + 2));
        QCOMPARE(view.lastOf(Op::Text).text, std::string(" 5"));
        QCOMPARE(view.lastSwatch(), Palette16[static_cast<std::size_t>(escapeIndex(5))]);
        QCOMPARE(view.lastOf(Op::Pixel2).a.x, 100.0f);
    }

    // An inner walk that settles at once gives the outer walk its count back
    // within the same pause, which then ends when it would have.
    void immediateEscapeAsAnInnerWalk()
    {
        Session session;
        session.walkFrom(100.0f, 150.0f);
        session.at(1000.0 + 0.5 * Pause, [&] {
            session.walkFrom(0, 0);
            QCOMPARE(session.view.lastOf(Op::Text).text, std::string(" 2"));
            QCOMPARE(session.view.lastSwatch(), Palette16[static_cast<std::size_t>(escapeIndex(2))]);
            session.press(100.0f, 150.0f);
        });
        session.run(1000.0 + 0.9 * Pause);
        QCOMPARE(*session.due, 1000.0 + Pause);
        session.run();
        QCOMPARE(session.view.lastOf(Op::Text).text, std::string(" 5"));
        QCOMPARE(session.view.lastOf(Op::Pixel2).colour, Palette16[static_cast<std::size_t>(escapeIndex(5))]);
    }

    // A walk that resumes after a long inner walk starts its next pause when
    // it actually steps.
    void aResumedWalkPausesFromItsStep()
    {
        Session session;
        session.walkFrom(100.0f, 150.0f);
        session.at(1000.0 + 0.5 * Pause, [&] {
            session.walkFrom(397, 198);
            session.press(100.0f, 150.0f);
        });
        session.run(1000.0 + 1.5 * Pause + 0.001);
        // The inner walk ended 0.3 s in; the outer one stepped then.
        QCOMPARE(session.walks.depth(), std::size_t(1));
        QCOMPARE(session.walks.walks().back().stepCount, std::int16_t(3));
        QVERIFY(std::abs(session.walks.walks().back().pauseEnd - (1000.0 + 1.5 * Pause + Pause)) < 1e-9);
    }

    void closingDropsEveryWalk_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("depth 1") << 1;
        QTest::newRow("depth 3") << 3;
        QTest::newRow("depth 10000") << 10000;
    }
    void closingDropsEveryWalk()
    {
        QFETCH(int, depth);
        Session session;
        for (int i = 0; i < depth; ++i) {
            session.walkFrom(199, 198);
            session.run(session.clock + 0.01);
        }
        QCOMPARE(session.walks.depth(), std::size_t(depth));
        session.walks.clear();
        const std::size_t opsAtClose = session.view.ops.size();
        QVERIFY(session.walks.advance(session.state, session.view, session.clock + 100.0).when ==
                NextAdvance::When::Never);
        QCOMPARE(session.view.ops.size(), opsAtClose);
    }
};

QTEST_GUILESS_MAIN(TestWalk)
#include "tst_walk.moc"
