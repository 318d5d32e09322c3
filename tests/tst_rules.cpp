// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The shared rules: rounding, the two maps between canvas and plane, the
// escape circle, the colours and the orbit step.
#include "explorer/rules.h"
#include "tests/support/rgb.h"

#include <QTest>

#include <cfenv>
#include <cmath>

using namespace mandel;

namespace {
// The canvas is 398 wide and 397 high, and both are floats because the maps take floats. The loop
// over the whole canvas repeats the two sizes as integers, so a change here has to be made there
// too.
constexpr float W = 398.0f;
constexpr float H = 397.0f;
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data first fills a table, then the
// slot of the same name runs once per row and picks up its values with QFETCH, by column name and
// exact type. A renamed column or a changed column type therefore has to be changed in both slots.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void roundsHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // A tie goes to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. For -0.5 either zero
        // passes, since -0.0 and 0.0 compare equal.
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("198.5") << 198.5 << 198.0;
        QTest::newRow("199.5") << 199.5 << 200.0;
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        // Just off the tie the nearest number wins, whether even or odd: 2.4999 gives 2 but 2.5001
        // gives 3, where the tie 2.5 gives 2.
        QTest::newRow("below half") << 2.4999 << 2.0;
        QTest::newRow("above half") << 2.5001 << 3.0;
        QTest::newRow("negative above half") << -3.7 << -4.0;
        QTest::newRow("whole") << 7.0 << 7.0;
    }
    void roundsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(roundHalfEven(value), rounded);
        // The same rows serve the float overload. The ties are exact in float, and 2.4999 and
        // 2.5001 stay on their own side of 2.5 when narrowed.
        QCOMPARE(roundHalfEven(static_cast<float>(value)), static_cast<float>(rounded));
    }

    void roundingIgnoresTheRoundingMode()
    {
        // The mode belongs to the whole thread and would outlive this test. It is restored before
        // the comparisons because a failing QCOMPARE returns at once and would skip anything after
        // it.
        const int saved = std::fegetround();
        std::fesetround(FE_UPWARD);
        // Rounding that followed the current mode would give 3 here.
        const float up = roundHalfEven(2.5f);
        std::fesetround(FE_DOWNWARD);
        const double down = roundHalfEven(-1.5);
        std::fesetround(saved);
        QCOMPARE(up, 2.0f);
        QCOMPARE(down, -2.0);
    }

    void toInt16RoundsHalfToEven()
    {
        // The two ties tell the rule from its neighbours: rounding halves up would turn 2.5 into
        // 3, and truncating would turn 3.5 into 3.
        QCOMPARE(toInt16(2.5f), std::int16_t(2));
        QCOMPARE(toInt16(3.5f), std::int16_t(4));
        QCOMPARE(toInt16(396.0f), std::int16_t(396));
    }

    void pressSelectsC_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("re");
        QTest::addColumn<float>("im");
        // The expected values follow re = -2 + 4x / 398 and im = 2 - 4y / 397. Column 199 is half
        // of 398 and gives exactly 0, but 397 is odd, so no whole row gives 0: rows 198 and 199
        // lie equally far on either side of it.
        QTest::newRow("top-left") << 0.0f << 0.0f << -2.0f << 2.0f;
        QTest::newRow("(199, 0)") << 199.0f << 0.0f << 0.0f << 2.0f;
        QTest::newRow("left edge, any row") << 0.0f << 250.0f << -2.0f << -0.518891692f;
        QTest::newRow("(199, 198)") << 199.0f << 198.0f << 0.0f << 0.00503778318f;
        QTest::newRow("(199, 199)") << 199.0f << 199.0f << 0.0f << -0.00503778318f;
        // The last pixel stays one step short of the far edge: -2 + 4 * 397 / 398 is about
        // 1.98995, not 2.
        QTest::newRow("bottom-right") << 397.0f << 396.0f << 1.9899497f << -1.98992443f;
    }
    void pressSelectsC()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, re);
        QFETCH(float, im);
        const PlanePoint c = pressToPlane(x, y, W, H);
        // To the last bit: QCOMPARE takes floats a unit apart as equal.
        QVERIFY2(c.re == re, qPrintable(QString::number(c.re, 'g', 9)));
        QVERIFY2(c.im == im, qPrintable(QString::number(c.im, 'g', 9)));
    }

    // Dividing in floats instead of doubles is off by one unit in the last
    // place for about half of the columns; the press map must not be. The
    // values are the exact quotients rounded once; float arithmetic, each
    // operation rounded on its own, gives the neighbour in the comment.
    void pressMapRoundsOnceFromDouble_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("re");
        // Between 1 and 2 a float has 23 fraction bits, so the last of the six hex digits is even
        // and neighbouring floats differ by 2 in it, as 66 and 68 do here.
        QTest::newRow("column 30") << 30.0f << -0x1.b2d066p+0f; // floats: -0x1.b2d068p+0
        QTest::newRow("column 33") << 33.0f << -0x1.ab1872p+0f; // floats: -0x1.ab1870p+0
        QTest::newRow("column 38") << 38.0f << -0x1.9e3b2ep+0f; // floats: -0x1.9e3b2cp+0
        QTest::newRow("column 51") << 51.0f << -0x1.7cc8aep+0f; // floats: -0x1.7cc8b0p+0
    }
    void pressMapRoundsOnceFromDouble()
    {
        QFETCH(float, x);
        QFETCH(float, re);
        const float got = pressToPlane(x, 0.0f, W, H).re;
        QVERIFY2(got == re, qPrintable(QString::number(got, 'g', 9)));
    }

    // The height covers four units of the plane, from 2 down to -2, so one unit is 397 / 4 = 99.25
    // pixels.
    void plotUnitIsAQuarterOfTheHeight() { QCOMPARE(plotUnit(H), 99.25f); }

    void planeToPixelExamples_data()
    {
        QTest::addColumn<float>("re");
        QTest::addColumn<float>("im");
        QTest::addColumn<float>("px");
        QTest::addColumn<float>("py");
        // The origin lies 2 * 99.25 = 198.5 pixels from the left and from the bottom. The tie goes
        // to 198 in both, and counted from the top that is row 397 - 198 = 199, so the two results
        // differ.
        QTest::newRow("origin") << 0.0f << 0.0f << 198.0f << 199.0f;
        QTest::newRow("(-2, 2)") << -2.0f << 2.0f << 0.0f << 0.0f;
        // Points outside the canvas are not clamped: (5 + 2) * 99.25 = 694.75 rounds to 695.
        QTest::newRow("far outside") << 5.0f << -5.0f << 695.0f << 695.0f;
    }
    void planeToPixelExamples()
    {
        QFETCH(float, re);
        QFETCH(float, im);
        QFETCH(float, px);
        QFETCH(float, py);
        const PixelPoint p = planeToPixel(re, im, plotUnit(H), H);
        QCOMPARE(p.x, px);
        QCOMPARE(p.y, py);
    }

    // Every whole press position maps back to its own row, and to its own
    // column on the left half but one column to the left from 199 on.
    void pressMappedBackOverTheWholeCanvas()
    {
        const float unit = plotUnit(H);
        for (int y = 0; y < 397; ++y) {
            for (int x = 0; x < 398; ++x) {
                const PlanePoint c = pressToPlane(static_cast<float>(x), static_cast<float>(y), W, H);
                const PixelPoint p = planeToPixel(c.re, c.im, unit, H);
                // The press map divides by the width, 398, but the way back scales by 397 / 4, so
                // column x returns as x * 397 / 398 before rounding. Column 198 gives 197.5025 and
                // rounds to 198, while column 199 gives the tie 198.5, which goes to the even 198.
                // Rows use 397 both ways and return unchanged.
                const float expectedX = static_cast<float>(x <= 198 ? x : x - 1);
                if (p.x != expectedX || p.y != static_cast<float>(y))
                    QFAIL(qPrintable(QStringLiteral("press (%1, %2) maps back to (%3, %4)")
                                         .arg(x)
                                         .arg(y)
                                         .arg(p.x)
                                         .arg(p.y)));
            }
        }
    }

    void escapeCircleOfTheLeftCanvas()
    {
        const CircleShape circle = escapeCircle(W, H);
        QCOMPARE(circle.centreX, 199.0f);
        QCOMPARE(circle.centreY, 198.5f);
        // The radius is one pixel less than half the height, 198.5 - 1, so the circle runs from 1
        // to 396 down the canvas.
        QCOMPARE(circle.radius, 197.5f);
    }

    void countColour_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("escaped");
        QTest::addColumn<Rgb>("colour");
        // The escaped rows fit the palette index count % 15 + 1: 1 gives 2, 14 gives 15, 15 starts
        // again at 1, and 100 gives 11. Index 0, black, is thus left out of the cycle.
        QTest::newRow("1 escaped: dark green") << 1 << true << Rgb{0, 128, 0};
        QTest::newRow("2 escaped: dark cyan") << 2 << true << Rgb{0, 128, 128};
        QTest::newRow("14 escaped: white") << 14 << true << Rgb{255, 255, 255};
        QTest::newRow("15 escaped: dark blue") << 15 << true << Rgb{0, 0, 128};
        QTest::newRow("16 escaped: dark green") << 16 << true << Rgb{0, 128, 0};
        QTest::newRow("100 escaped: cyan") << 100 << true << Rgb{0, 255, 255};
        QTest::newRow("100 bounded: black") << 100 << false << Rgb{0, 0, 0};
        QTest::newRow("bounded is black whatever the count") << 15 << false << Rgb{0, 0, 0};
    }
    void countColour()
    {
        QFETCH(int, count);
        QFETCH(bool, escaped);
        QFETCH(Rgb, colour);
        // The namespace is spelled out because inside the class the plain name finds the test
        // slot, which hides the function under test.
        QCOMPARE(mandel::countColour(static_cast<std::int16_t>(count), escaped), colour);
    }

    void blackStandsOnlyForBoundedOrbits()
    {
        // Counts 1 to 100 run through the cycle of fifteen colours more than six times, so each
        // index in it is met.
        for (std::int16_t n = 1; n <= 100; ++n)
            QVERIFY(mandel::countColour(n, true) != Palette16[0]);
    }

    void stepColour_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<Rgb>("colour");
        // The rows fit red 20 + 10k, green 50 + 15k and blue 100 + 7k, each modulo 256. For k = 24
        // that is 260, 410 and 268, hence 4, 154 and 12.
        QTest::newRow("1") << 1 << Rgb{30, 65, 107};
        QTest::newRow("2") << 2 << Rgb{40, 80, 114};
        QTest::newRow("10") << 10 << Rgb{120, 200, 170};
        QTest::newRow("23") << 23 << Rgb{250, 139, 5};
        QTest::newRow("24 wraps red and blue") << 24 << Rgb{4, 154, 12};
        QTest::newRow("99") << 99 << Rgb{242, 255, 25};
    }
    void stepColour()
    {
        QFETCH(int, k);
        QFETCH(Rgb, colour);
        QCOMPARE(mandel::stepColour(static_cast<std::int16_t>(k)), colour);
    }

    void contrastRatio_data()
    {
        QTest::addColumn<Rgb>("a");
        QTest::addColumn<Rgb>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is that of the two luminances, each raised by 0.05, with the lighter on top:
        // 1.05 / 0.05 = 21 for white and black, and 1 for equal colours.
        QTest::newRow("black on white") << Rgb{0, 0, 0} << Rgb{255, 255, 255} << 21.0;
        QTest::newRow("the same colour") << Rgb{192, 64, 0} << Rgb{192, 64, 0} << 1.0;
        QTest::newRow("white on the window's grey") << Rgb{255, 255, 255} << Rgb{224, 224, 224} << 1.320;
        QTest::newRow("black on the counter's brown") << Rgb{0, 0, 0} << Rgb{192, 64, 0} << 3.975;
    }
    void contrastRatio()
    {
        QFETCH(Rgb, a);
        QFETCH(Rgb, b);
        QFETCH(double, ratio);
        // The table gives the ratios to three decimals, hence the tolerance. The swapped call
        // below checks that the order of the colours does not matter.
        QVERIFY2(std::abs(mandel::contrastRatio(a, b) - ratio) < 0.001,
                 qPrintable(QString::number(mandel::contrastRatio(a, b))));
        QCOMPARE(mandel::contrastRatio(b, a), mandel::contrastRatio(a, b));
    }

    void colourNames()
    {
        QCOMPARE(colourName(Palette16[0]), std::string("nero"));
        QCOMPARE(colourName(Palette16[2]), std::string("verde scuro"));
        QCOMPARE(colourName(Palette16[15]), std::string("bianco"));
        // A colour without a name gives an empty string, not the name of the nearest one.
        QCOMPARE(colourName(Rgb{1, 2, 3}), std::string());
    }

    void countTextHasALeadingBlank()
    {
        QCOMPARE(countText(0), std::string(" 0"));
        QCOMPARE(countText(100), std::string(" 100"));
    }

    // The first step from the whole zero gives c exactly; later steps round
    // every operation to float, which a double evaluation would not.
    void orbitStepInFloats()
    {
        const OrbitStep first = orbitStep(0.0f, 0.0f, 0.3f, -0.7f);
        QCOMPARE(first.x, 0.3f);
        QCOMPARE(first.y, -0.7f);

        // Every product, sum and difference rounded to float. Evaluated in
        // double and rounded once, the same step would give x 0x1.a222c8p-5,
        // y 0x1.3e1c72p+1 and r 0x1.8b7558p+2 instead.
        const OrbitStep next = orbitStep(-0x1.ffe204p-1f, -0x1.7cccf2p-1f, -0x1.94d2a8p-2f, 0x1.ff047cp-1f);
        QCOMPARE(next.x, 0x1.a222cp-5f);
        QCOMPARE(next.y, 0x1.3e1c7p+1f);
        // r is the squared modulus of the new point, not of the one the step started from: 0.0511²
        // + 2.4852² is about 6.179.
        QCOMPARE(next.r, 0x1.8b755ap+2f);
    }

    void squaredModulusOfC()
    {
        // No root is taken: 4 + 4 = 8. The point (-2, 0) below lies at distance 2 and gives 4.
        QCOMPARE(squaredModulus(-2.0f, 2.0f), 8.0f);
        QCOMPARE(squaredModulus(-2.0f, 0.0f), 4.0f);
    }
};

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
