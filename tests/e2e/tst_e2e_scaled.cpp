// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program on scaled displays (QT_SCALE_FACTOR). At 1.5 a screen pixel
// is two thirds of a window pixel, so presses arrive at fractional
// positions: walks from such presses must end with the count their press
// stands for and put the sight at the press, without hanging. At every
// scale from 1 to 2, the outermost screen pixels of the left picture take
// presses like any other.
#include "expected.h"
#include "testrun.h"

#include "app/scalefactor.h"
#include "explorer/walk.h"

#include <QLibraryInfo>
#include <QTest>

#include <cmath>
#include <utility>

using namespace e2e;

namespace {

constexpr double WalkScale = 1.5;
constexpr double StartTimeout = 30.0;
constexpr double ShowTimeout = 10.0;
constexpr double PingTimeout = 5.0;
constexpr double StepSeconds = mandel::StepPause;
constexpr double SightSlack =
    3.0; // screen pixels: where a fractional left edge lands is the toolkit's choice

// Room for the window at scale 2.
constexpr QSize ScreenSize(2048, 1536);

} // namespace

class ScaledDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void clientArea();
    void walk_data();
    void walk();
    void outermostPixels_data();
    void outermostPixels();
    void drawnWhole_data();
    void drawnWhole();

private:
    // Starts the program asking for `scale`; `shown` is the scale it takes.
    void start(double scale, double shown = 0.0);
    bool swatchIs(QRgb colour);
    // The walk that a press on `screenPress` (client pixels) stands for.
    WalkOutcome outcomeAt(QPoint screenPress) const;
    // Clicks there and waits until the swatch shows the outcome's colour.
    bool clickAndWait(QPoint screenPress, const WalkOutcome &outcome);
    double m_scale = 1.0;
    QByteArray m_expectedOutput; // what the program says about the scale
    VirtualDisplay m_display;
    Desktop &m_desktop = m_display.desktop();
    std::unique_ptr<ProgramRun> m_program;
};

void ScaledDisplay::initTestCase()
{
    DisplayOptions options;
    options.screen = ScreenSize;
    QVERIFY2(startDesktop(m_display, options), qPrintable(m_display.problem()));
}

void ScaledDisplay::start(double scale, double shown)
{
    m_scale = shown > 0.0 ? shown : scale;
    m_program = programOn(m_display);
    QVERIFY2(m_program->start({QStringLiteral("QT_SCALE_FACTOR=%1").arg(scale)}, StartTimeout),
             qPrintable(m_program->problem()));
    // The swatch is drawn last of all; wait for it before pressing.
    QVERIFY(waitUntil([this] { return swatchIs(Black); }, ShowTimeout, 20));
}

void ScaledDisplay::cleanup()
{
    endProgram(m_display, m_program, m_expectedOutput);
    m_expectedOutput.clear();
}

bool ScaledDisplay::swatchIs(QRgb colour)
{
    // The middle of the swatch: its edges may blend where a window pixel
    // falls across screen pixels.
    const QRect middle = toScreen(QRectF(inside(Label4Rect)), m_scale).adjusted(3, 3, -3, -3);
    const QImage seen = m_program->grab(middle);
    return !seen.isNull() && countColour(seen, colour) == seen.width() * seen.height();
}

WalkOutcome ScaledDisplay::outcomeAt(QPoint screenPress) const
{
    return walkFrom(QPointF(screenPress) / m_scale - QPointF(Picture1Area.topLeft()));
}

bool ScaledDisplay::clickAndWait(QPoint screenPress, const WalkOutcome &outcome)
{
    m_desktop.movePointer(m_program->clientRect().topLeft() + screenPress);
    m_desktop.setButton(1, true);
    m_desktop.setButton(1, false);
    m_desktop.sync();
    const bool turned =
        waitUntil([&] { return swatchIs(outcome.colour); }, outcome.steps * StepSeconds + ShowTimeout, 10);
    if (!turned)
        qWarning("the swatch did not turn %s", qPrintable(rgbText(outcome.colour)));
    return turned;
}

void ScaledDisplay::clientArea()
{
    E2E_CHECKED(start(WalkScale));
    const QSize size = m_program->clientRect().size();
    QVERIFY2(std::abs(size.width() - ClientSize.width() * m_scale) <= 1.0 &&
                 std::abs(size.height() - ClientSize.height() * m_scale) <= 1.0,
             qPrintable(QStringLiteral("client area %1x%2").arg(size.width()).arg(size.height())));
}

void ScaledDisplay::walk_data()
{
    QTest::addColumn<QPoint>("screenPress"); // screen pixels from the client area's top-left
    QTest::addColumn<int>("steps");
    QTest::addColumn<QRgb>("colour");

    // The canvas positions these stand for are (screen / 1.5) - 2, in
    // thirds of a pixel. The toolkit may hand the fractions on or round
    // them to whole window pixels first (Qt 6.4 widgets do); each press is
    // chosen so that both give the same walk, and the sight and the mark
    // land on the same pixels either way.
    QTest::newRow("immediate escape near the top-left, at (0.67, 0.67)")
        << QPoint(4, 4) << 1 << paletteColour(2);
    QTest::newRow("eight steps from (178.67, 104.67)") << QPoint(271, 160) << 8 << paletteColour(9);
    QTest::newRow("nine steps from (215.33, 131.33)") << QPoint(326, 200) << 9 << paletteColour(10);
    QTest::newRow("eleven steps from (63.33, 186.67)") << QPoint(98, 283) << 11 << paletteColour(12);
    QTest::newRow("thirteen steps from (186.67, 105.33)") << QPoint(283, 161) << 13 << paletteColour(14);
    QTest::newRow("bottom-right corner, (397.33, 395.33)") << QPoint(599, 596) << 1 << paletteColour(2);
}

void ScaledDisplay::walk()
{
    QFETCH(QPoint, screenPress);
    QFETCH(int, steps);
    QFETCH(QRgb, colour);
    E2E_CHECKED(start(WalkScale));

    const WalkOutcome outcome = outcomeAt(screenPress);
    QCOMPARE(outcome.steps, steps);
    QCOMPARE(outcome.colour, colour);
    const QPoint whole((QPointF(screenPress) / m_scale).toPoint() - Picture1Area.topLeft());
    QCOMPARE(walkFrom(whole).steps, steps);
    QVERIFY(clickAndWait(screenPress, outcome));

    const QRect right = toScreen(QRectF(Picture2Area), m_scale);
    if (outcome.immediate) {
        QVERIFY(!waitUntil([&] { return boundsOf(m_program->grab(right), SightField).has_value(); }, 0.3));
    } else {
        // The sight's blue field lies inside its frame, one window pixel in.
        const QPointF sight = outcome.sightTopLeft;
        const QRectF field(Picture2Area.left() + sight.x() + 1, Picture2Area.top() + sight.y() + 1,
                           SightSize - 2, SightSize - 2);
        const QRectF wanted(field.x() * m_scale, field.y() * m_scale, field.width() * m_scale,
                            field.height() * m_scale);
        std::optional<QRect> seen;
        const bool placed = waitUntil(
            [&] {
                seen = boundsOf(m_program->grab(right), SightField);
                if (!seen)
                    return false;
                const QRectF at = QRectF(*seen).translated(right.topLeft());
                return std::abs(at.left() - wanted.left()) <= SightSlack &&
                       std::abs(at.top() - wanted.top()) <= SightSlack &&
                       std::abs(at.right() - wanted.right()) <= SightSlack &&
                       std::abs(at.bottom() - wanted.bottom()) <= SightSlack;
            },
            ShowTimeout, 10);
        QVERIFY2(placed, qPrintable(QStringLiteral("sight field at (%1,%2) %3x%4, wanted about (%5,%6) %7x%8")
                                        .arg(seen ? seen->x() + right.x() : -1)
                                        .arg(seen ? seen->y() + right.y() : -1)
                                        .arg(seen ? seen->width() : 0)
                                        .arg(seen ? seen->height() : 0)
                                        .arg(wanted.x())
                                        .arg(wanted.y())
                                        .arg(wanted.width())
                                        .arg(wanted.height())));
        // The mark, seen through the sight's window.
        // The canvas rounds the fractional x to its pixel; ties cannot occur at thirds.
        const QPointF mark(Picture2Area.left() + std::nearbyint(outcome.mark.x()) + 0.5,
                           Picture2Area.top() + outcome.mark.y() + 0.5);
        const QImage around = m_program->grab(QRect(toScreen(mark, m_scale) - QPoint(1, 1), QSize(3, 3)));
        QVERIFY2(countColour(around, colour) > 0, "no mark in the sight's window");
    }
    QVERIFY2(m_desktop.ping(m_program->window(), PingTimeout).has_value(),
             "no answer to a ping after the walk");
}

void ScaledDisplay::outermostPixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        for (const bool right : {false, true}) {
            for (const bool bottom : {false, true}) {
                QTest::addRow("scale %g, %s-%s", scale, bottom ? "bottom" : "top", right ? "right" : "left")
                    << scale << right << bottom;
            }
        }
    }
}

// A click on a corner pixel of the left picture's area on the screen walks
// the point that the pixel's position stands for.
void ScaledDisplay::outermostPixels()
{
    QFETCH(double, scale);
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    E2E_CHECKED(start(scale));

    const auto [left, rightmost] = screenSpan(Picture1Area.left(), Picture1Area.width(), scale);
    const auto [top, lowest] = screenSpan(Picture1Area.top(), Picture1Area.height(), scale);
    const QPoint screenPress(right ? rightmost : left, bottom ? lowest : top);
    QVERIFY(clickAndWait(screenPress, outcomeAt(screenPress)));
}

void ScaledDisplay::drawnWhole_data()
{
    QTest::addColumn<double>("scale");
    for (const double scale : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0})
        QTest::addRow("scale %g", scale) << scale;
}

// At every scale the window shows both pictures whole and what a walk drew
// on them: what the screen shows after the walk, painted piece by piece as
// the walk went (the pictures, the counter, the swatch), is what a full
// repaint of the window shows. Where the Qt in
// use cannot draw a scale below 1, the program takes 1.
void ScaledDisplay::drawnWhole()
{
    QFETCH(double, scale);
    const double shown =
        mandel::drawableScaleFactor(QByteArray::number(scale), QLibraryInfo::version()).value_or(scale);
    E2E_CHECKED(start(scale, shown));
    if (shown != scale) {
        m_expectedOutput = QStringLiteral("mandelbrot-vorbel: Qt %1 cannot draw a window scaled below 1: "
                                          "QT_SCALE_FACTOR=%2 is taken as 1\n")
                               .arg(QLatin1String(qVersion()))
                               .arg(scale)
                               .toUtf8();
    }
    QVERIFY(std::abs(m_program->clientRect().width() - ClientSize.width() * shown) <= 1.0);

    // An eight-step walk, from the screen pixel nearest (179, 105).
    const QPoint screenPress = toScreen(QPointF(Picture1Area.topLeft()) + QPointF(179.5, 105.5), shown);
    QVERIFY(clickAndWait(screenPress, outcomeAt(screenPress)));
    // The outcome comes a pause after the last count; then nothing changes.
    const QRect client(QPoint(0, 0), m_program->clientRect().size());
    QImage walked;
    QVERIFY(waitUntil(
        [&] {
            QImage seen = m_program->grab(client);
            return std::exchange(walked, seen) == seen;
        },
        ShowTimeout, 300));

    // Both pictures are there, corner to corner: a sample near each corner
    // of each, where the picture is one colour around it.
    const struct {
        QRect area;
        const QImage &picture;
    } canvases[] = {{Picture1Area, colourPicture()}, {Picture2Area, greyPicture()}};
    for (const auto &canvas : canvases) {
        for (const QPoint at :
             {QPoint(6, 6), QPoint(canvas.area.width() - 7, 6), QPoint(6, canvas.area.height() - 7),
              QPoint(canvas.area.width() - 7, canvas.area.height() - 7)}) {
            const QRgb wanted = canvas.picture.pixel(at);
            QCOMPARE(countColour(canvas.picture.copy(QRect(at - QPoint(3, 3), QSize(7, 7))), wanted), 49);
            const QPoint screen = toScreen(QPointF(canvas.area.topLeft() + at) + QPointF(0.5, 0.5), shown);
            QVERIFY2(walked.pixel(screen) == wanted,
                     qPrintable(QStringLiteral("(%1, %2) of the canvas at (%3, %4) shows %5, not %6")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(canvas.area.x())
                                    .arg(canvas.area.y())
                                    .arg(rgbText(walked.pixel(screen)), rgbText(wanted))));
        }
    }

    // A resize repaints the whole window.
    const QSize size = client.size();
    m_desktop.resize(m_program->window(), size + QSize(20, 20));
    QVERIFY(
        waitUntil([&] { return m_program->clientRect().size() == size + QSize(20, 20); }, ShowTimeout, 10));
    m_desktop.resize(m_program->window(), size);
    QVERIFY(waitUntil([&] { return m_program->clientRect().size() == size; }, ShowTimeout, 10));
    QVERIFY(m_desktop.ping(m_program->window(), PingTimeout).has_value());
    sleepFor(StepSeconds);
    const QImage repainted = m_program->grab(client);
    QVERIFY2(countDifferences(walked, repainted) == 0,
             qPrintable(describeDifferences(walked, repainted, QPoint(0, 0))));
}

QTEST_MAIN(ScaledDisplay)
#include "tst_e2e_scaled.moc"
