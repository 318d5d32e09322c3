// The orbit walk and its outcome, driven against a recording view with a
// clock of its own, so every step, pause and nested event is under the
// test's control.
#include "explorer/walk.h"

#include <QTest>

#include <functional>
#include <map>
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

// Records what a walk does to the controls. Its clock stands still except
// while it "waits", when it jumps to the end of the wait; events scheduled
// for a given poll run inside that poll, as the window's would.
class RecordingView : public WalkView
{
public:
    std::vector<Op> ops;
    Rgb colour1{0, 0, 0};
    Rgb colour2{0, 0, 0};
    double clock = 1000.0;
    int polls = 0;
    bool isClosing = false;
    std::map<int, std::function<void()>> eventsAtPoll;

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
    void setStepText(const std::string &t) override { ops.push_back({Op::Text, {}, {}, {}, t}); }
    void setSwatch(Rgb c) override { ops.push_back({Op::Swatch, c}); }
    double now() override { return clock; }
    void processEvents(double until) override
    {
        const auto event = eventsAtPoll.find(++polls);
        if (event != eventsAtPoll.end())
            event->second();
        clock = std::max(clock, until);
    }
    bool closing() const override { return isClosing; }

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

Q_DECLARE_METATYPE(mandel::Rgb)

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
        RecordingView view;
        walkOrbit(pressAt(0, 0), view, Pause);

        QCOMPARE(view.polls, 0);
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
        RecordingView view;
        walkOrbit(pressAt(x, y), view, Pause);

        QCOMPARE(view.of(Op::Line1).size(), std::size_t(lines));
        const Outcome outcome = outcomeOf(view);
        QCOMPARE(QString::fromStdString(outcome.text), text);
        QCOMPARE(outcome.swatch, colour);
        QCOMPARE(outcome.mark, colour);
        QCOMPARE(view.lastOf(Op::Circle2).colour, colour);
        QCOMPARE(view.lastOf(Op::Pixel2).a.x, x);
        QCOMPARE(view.lastOf(Op::Pixel2).a.y, y);
        QVERIFY(outcome.sightShown);
    }

    // Every orbit point gets a red circle, then the line that ends in it in
    // the colour of the step it completes; the counter counts from " 0".
    void stepsDrawPointsAndLines()
    {
        RecordingView view;
        const ExplorerState state = pressAt(100.0f, 150.0f);
        walkOrbit(state, view, Pause);

        const float unit = plotUnit(H);
        OrbitStep z = orbitStep(0, 0, state.cReal, state.cImag);
        std::vector<PixelPoint> points{planeToPixel(z.x, z.y, unit, H)};
        for (int k = 1; k < 5; ++k) {
            z = orbitStep(z.x, z.y, state.cReal, state.cImag);
            points.push_back(planeToPixel(z.x, z.y, unit, H));
        }
        const auto lines = view.of(Op::Line1);
        const auto circles = view.of(Op::Circle1);
        QCOMPARE(circles.size(), std::size_t(1 + 5));
        for (std::size_t k = 0; k < 4; ++k) {
            QCOMPARE(lines[k].colour, stepColour(static_cast<std::int16_t>(k + 1)));
            QCOMPARE(lines[k].a.x, points[k].x);
            QCOMPARE(lines[k].a.y, points[k].y);
            QCOMPARE(lines[k].b.x, points[k + 1].x);
            QCOMPARE(lines[k].b.y, points[k + 1].y);
            QCOMPARE(circles[k + 2].a.x, points[k + 1].x);
            QCOMPARE(circles[k + 2].colour, (Rgb{255, 0, 0}));
        }
        QCOMPARE(view.texts(), (std::vector<std::string>{" 0", " 2", " 3", " 4", " 5"}));
    }

    void escapeAtPoint2GoesFarOutside()
    {
        RecordingView view;
        walkOrbit(pressAt(397, 198), view, Pause);
        const Op line = view.of(Op::Line1).front();
        QCOMPARE(line.colour, (Rgb{30, 65, 107}));
        QCOMPARE(line.b.x, 789.0f);
        QCOMPARE(line.b.y, 196.0f);
        QCOMPARE(view.texts(), (std::vector<std::string>{" 0", " 2"}));
    }

    // A c whose squared modulus is exactly 4 is not settled at once.
    void squaredModulusOfFourTakesSteps()
    {
        RecordingView view;
        walkOrbit({0.0f, 198, -2.0f, 0.0f}, view, Pause);
        QCOMPARE(view.of(Op::Line1).size(), std::size_t(1));
        QCOMPARE(view.lastOf(Op::Text).text, std::string(" 2"));
    }

    void pausesPollUntilTheirEnd()
    {
        RecordingView view;
        walkOrbit(pressAt(100.0f, 150.0f), view, Pause);
        // One look at the pending events, then one wait, in each of 4 pauses,
        // and the counter set after each.
        QCOMPARE(view.polls, 8);
        QCOMPARE(view.of(Op::Text).size(), std::size_t(1 + 8));
        QCOMPARE(view.clock, 1000.0 + 4 * Pause);
    }

    void aPauseThatIsAlreadyOverLeavesTheCounter()
    {
        RecordingView view;
        walkOrbit(pressAt(397, 198), view, 0.0);
        QCOMPARE(view.texts(), (std::vector<std::string>{" 0"}));
        QVERIFY(view.of(Op::Swatch).empty());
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
        RecordingView view;
        walkOrbit(pressAt(x, y), view, Pause);
        const std::size_t before = view.ops.size();
        walkOrbit(pressAt(199, 198), view, Pause);
        QCOMPARE(view.ops[before + 2].kind, Op::Circle1);
        QCOMPARE(view.ops[before + 2].colour, colour);
    }

    // A press during a pause: the walk goes on with the new c and lights the
    // new press position, in the colour of its own count.
    void pressDuringAPauseRedirectsTheWalk()
    {
        RecordingView view;
        ExplorerState state = pressAt(199, 198);
        view.eventsAtPoll[5] = [&] { state = pressAt(397, 198); };
        walkOrbit(state, view, Pause);

        // Three steps with c near 0; from there the new c needs two more to
        // leave the circle (point 5 lands just inside it, at r = 3.96).
        QCOMPARE(view.of(Op::Line1).size(), std::size_t(5));
        QCOMPARE(view.lastOf(Op::Text).text, std::string(" 6"));
        QCOMPARE(view.lastOf(Op::Pixel2).a.x, 397.0f);
        QCOMPARE(view.lastOf(Op::Pixel2).colour, countColour(6, true));
        QCOMPARE(view.lastOf(Op::MoveSight).a.x, 382.0f);
    }

    // A click during a pause runs a whole walk inside it; afterwards the
    // outer walk sets the counter and swatch back to its own count and goes
    // on drawing over the inner walk's picture.
    void clickDuringAPauseNestsAWholeWalk()
    {
        RecordingView view;
        const ExplorerState outer = pressAt(100.0f, 150.0f);
        ExplorerState state = outer;
        std::size_t innerEnd = 0;
        view.eventsAtPoll[3] = [&] {
            state = pressAt(397, 198);
            walkOrbit(state, view, Pause);
            innerEnd = view.ops.size();
            state = outer; // the user presses the first point again
        };
        walkOrbit(state, view, Pause);

        QVERIFY(innerEnd > 0);
        QCOMPARE(view.of(Op::Restore).size(), std::size_t(2));
        QCOMPARE(view.ops[innerEnd - 1].kind, Op::Pixel2); // inner outcome lit
        QCOMPARE(view.ops[innerEnd - 1].colour, Palette16[3]);
        QCOMPARE(view.ops[innerEnd].kind, Op::Text); // then the outer count
        QCOMPARE(view.ops[innerEnd].text, std::string(" 3"));
        QCOMPARE(view.ops[innerEnd + 1].colour, Palette16[escapeIndex(3)]);
        QCOMPARE(view.lastOf(Op::Text).text, std::string(" 5"));
        QCOMPARE(view.lastSwatch(), Palette16[escapeIndex(5)]);
    }

    void closingStopsEveryWalkOnTheStack_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("depth 1") << 1;
        QTest::newRow("depth 3") << 3;
    }
    void closingStopsEveryWalkOnTheStack()
    {
        QFETCH(int, depth);
        RecordingView view;
        const ExplorerState state = pressAt(199, 198);
        int walks = 0;
        std::size_t opsAtClose = 0;
        std::function<void()> nest = [&] {
            if (++walks < depth) {
                view.eventsAtPoll[view.polls + 3] = nest;
                walkOrbit(state, view, Pause);
            } else {
                view.isClosing = true;
                opsAtClose = view.ops.size();
            }
        };
        view.eventsAtPoll[3] = nest;
        walkOrbit(state, view, Pause);
        QCOMPARE(walks, depth);
        QCOMPARE(view.ops.size(), opsAtClose);
    }
};

QTEST_GUILESS_MAIN(TestWalk)
#include "tst_walk.moc"
