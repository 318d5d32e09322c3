// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program on a real X desktop: its window, both pictures, the labels,
// walks of every kind, the site link, repaints asked for by the window
// system and closing, all read back from the screen. Every test function
// starts the program afresh and ends it with a close request.
#include "accessibility.h"
#include "expected.h"
#include "testrun.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

#include <cstdlib>

using namespace e2e;

namespace {

constexpr double StartTimeout = 30.0;
constexpr double ShowTimeout = 10.0; // for a change on the screen to appear
constexpr double PingTimeout = 5.0;
// A passing check sits this out in full, because waitUntil returns early only when the unwanted
// change is seen.
constexpr double QuietSpell = 0.3; // how long nothing may change after a move that changes nothing
// The allowance for each step of a walk, used only for the time limit in waitForOutcome.
constexpr double StepSeconds = 0.2;

// The drawing colour both canvases start with: the desktop's button text,
// black on this desktop.
constexpr QRgb StartingDrawing = Black;

// A press inside the set: its walk runs all 99 steps, about 20 s.
constexpr QPoint InsideTheSet(199, 198);
// A flat band of the left picture, far from the escape circle.
constexpr QPoint QuietCorner(20, 20);
// Below the left canvas: a release there completes no click.
constexpr QPoint OffTheCanvas(200, 408);

// Paints the same rectangles over both sides of a comparison, so that only differences outside
// them are left. The image comes in by value and the caller's copy keeps its pixels. An empty
// rectangle masks nothing, which walk() relies on when no sight is expected.
QImage withMasks(QImage image, const std::vector<QRect> &masks)
{
    QPainter painter(&image);
    for (const QRect &mask : masks)
        painter.fillRect(mask, Qt::magenta);
    return image;
}

// What one look at the link's band found: the number of pixels in each colour, and the first and
// last column with ink, in client coordinates. The columns stay -1 when the band holds no ink.
struct LinkLook {
    int red = 0;
    int blue = 0;
    int inkLeft = -1;
    int inkRight = -1;
    // Not the opposite of normal(): a band caught with both colours, or with neither, is neither
    // look, so a wait on one of them goes on until the repaint is complete.
    bool highlighted() const { return red > 0 && blue == 0; }
    bool normal() const { return blue > 0 && red == 0; }
};

} // namespace

// Qt Test runs init() and cleanup() around every row of a data table, so each row gets a program
// of its own while the display and the accessibility bus last for the whole run. The private
// helpers read the screen anew on each call and keep nothing between calls. Those that return void
// report through Qt Test macros, which leave only the helper, so their callers wrap them in
// E2E_CHECKED.
class WindowOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndClientSize();
    void setPictures();
    void startingLook_data();
    void startingLook();
    void walk_data();
    void walk();
    void linkLook_data();
    void linkLook();
    void linkOpensPage_data();
    void linkOpensPage();
    void repaintKeepsDrawing_data();
    void repaintKeepsDrawing();
    void screenshotAfterWalk();
    void closeEndsProgram_data();
    void closeEndsProgram();

private:
    bool picturesShown();
    bool swatchIs(QRgb colour);
    bool sightAt(const QRect &sight);
    bool sightHidden();
    bool markShown(QPoint press, QRgb colour);
    bool outcomeShown(QPoint press, const WalkOutcome &outcome);
    QString stepCount();
    LinkLook seenLinkLook();
    void waitForOutcome(QPoint press, const WalkOutcome &outcome);
    void startLongWalk();
    void ping();

    // Must stay ahead of m_desktop, which is bound to this object's desktop as the class is
    // constructed, before initTestCase starts anything.
    VirtualDisplay m_display;
    Desktop &m_desktop = m_display.desktop();
    AccessibilityBus m_accessibility;
    // Declared last and so destroyed first, while the display and the bus still exist. init() puts
    // a new run here for each test.
    std::unique_ptr<ProgramRun> m_program;
};

void WindowOnDesktop::initTestCase()
{
    // A failure in this function makes Qt Test skip all the test functions, so the problem text is
    // the only clue to what did not come up.
    QVERIFY2(startDesktop(m_display), qPrintable(m_display.problem()));
    QVERIFY2(m_accessibility.start(), qPrintable(m_accessibility.problem()));
    colourPicture(); // made once, before any timing starts
}

void WindowOnDesktop::init()
{
    // linkOpensPage counts the requests made since this call; those of an earlier row would spoil
    // its count.
    m_display.forgetOpened();
    // A window that appears under a pointer resting on the link's place
    // lights the link; each test starts with the pointer away from it.
    m_desktop.movePointer(QPoint(m_desktop.screenSize().width() - 1, m_desktop.screenSize().height() - 1));
    m_program = programOn(m_display);
    // The environment comes from the accessibility bus, through which stepCount() later reads the
    // program's counter.
    QVERIFY2(m_program->start(m_accessibility.programEnvironment(), StartTimeout),
             qPrintable(m_program->problem()));
    // Not an assertion: setPictures reports what differs.
    waitUntil([this] { return picturesShown(); }, ShowTimeout, 20);
}

void WindowOnDesktop::cleanup() { endProgram(m_display, m_program); }

// Both canvases have to match to the last pixel, so a window that is still being painted counts as
// not shown. init() polls this to let the tests begin with finished pictures.
bool WindowOnDesktop::picturesShown()
{
    return countDifferences(m_program->grab(Picture1Area), colourPicture()) == 0 &&
           countDifferences(m_program->grab(Picture2Area), greyPicture()) == 0;
}

bool WindowOnDesktop::swatchIs(QRgb colour)
{
    const QImage inner = m_program->grab(inside(Label4Rect));
    // The null check is needed: an image without pixels has a width and height of 0, and a count
    // of 0 would then pass for any colour.
    return !inner.isNull() && countColour(inner, colour) == inner.width() * inner.height();
}

// The sight lies where `sight` (Picture2 canvas pixels) says when its black
// frame and its blue field are where they belong, as far as the canvas
// shows them.
bool WindowOnDesktop::sightAt(const QRect &sight)
{
    // A single grab serves all the checks below, so the frame and the field are judged at the same
    // moment.
    const QImage area = m_program->grab(Picture2Area);
    const QRect canvas(QPoint(0, 0), Picture2Area.size());
    const int middle = SightSize / 2;
    // The middle of each side of the frame, and two opposite corners of the field one pixel inside
    // it. QRect's right() and bottom() are the last pixels within the rectangle, so a sight 21
    // wide at x = 10 would have its right side at 30, not 31.
    const std::pair<QPoint, QRgb> anchors[] = {
        {{sight.left(), sight.top() + middle}, Black},
        {{sight.right(), sight.top() + middle}, Black},
        {{sight.left() + middle, sight.top()}, Black},
        {{sight.left() + middle, sight.bottom()}, Black},
        {{sight.left() + 1, sight.top() + 1}, SightField},
        {{sight.right() - 1, sight.bottom() - 1}, SightField},
    };
    int seen = 0;
    for (const auto &[at, colour] : anchors) {
        // A sight near the edge hangs partly over it. Its anchors out there cannot be read from
        // the grab and are passed over, not counted as wrong.
        if (!canvas.contains(at))
            continue;
        if (area.pixel(at) != colour)
            return false;
        ++seen;
    }
    const auto field = boundsOf(area, SightField);
    // At least one anchor must have been read, so a sight lying wholly off the canvas is never
    // reported as seen. The bounds take in all pixels of the field's colour, so a sight left
    // behind elsewhere makes them reach outside `sight` and fails the check.
    return seen > 0 && field && sight.contains(*field);
}

// Looks for the field's colour alone, which works as long as the grey picture has no pixel of that
// colour.
bool WindowOnDesktop::sightHidden() { return countColour(m_program->grab(Picture2Area), SightField) == 0; }

bool WindowOnDesktop::markShown(QPoint press, QRgb colour)
{
    // The press is given in canvas pixels; a click on the left canvas is marked at the same
    // coordinates on the right one.
    return m_program->pixel(onPicture2(press)) == colour;
}

bool WindowOnDesktop::outcomeShown(QPoint press, const WalkOutcome &outcome)
{
    // The mark is asked for only where the right canvas has such a pixel; a press beyond its edge
    // is judged by the swatch and the sight.
    const bool markInside = QRect(QPoint(0, 0), Picture2Area.size()).contains(press);
    if (!swatchIs(outcome.colour) || (markInside && !markShown(press, outcome.colour)))
        return false;
    // A walk that escapes immediately has no sight to place, so its absence is part of the
    // outcome.
    return outcome.immediate ? sightHidden() : sightAt(outcome.sight);
}

// Polls until the swatch, the mark and the sight agree in one pass of outcomeShown. On a timeout
// the screen is grabbed again for the message, so the message tells what was there after the last
// try.
void WindowOnDesktop::waitForOutcome(QPoint press, const WalkOutcome &outcome)
{
    // Grows with the walk: nine steps get 9 * 0.2 + 10 = 11.8 s, and 99 steps get 29.8 s.
    const double timeout = outcome.steps * StepSeconds + ShowTimeout;
    if (!waitUntil([&] { return outcomeShown(press, outcome); }, timeout, 10)) {
        const QImage swatch = m_program->grab(inside(Label4Rect));
        // With no field on the canvas the message gives its place as (0,0) and its size as 0x0.
        const QRect field = boundsOf(m_program->grab(Picture2Area), SightField).value_or(QRect());
        QFAIL(qPrintable(
            QStringLiteral("no outcome of the walk from (%1,%2) within %3 s: swatch %4 (wanted %5), "
                           "mark %6, sight field at (%7,%8) %9x%10 (sight wanted at (%11,%12))")
                .arg(press.x())
                .arg(press.y())
                .arg(timeout)
                .arg(rgbText(swatch.pixel(0, 0)), rgbText(outcome.colour),
                     rgbText(m_program->pixel(onPicture2(press))))
                .arg(field.x())
                .arg(field.y())
                .arg(field.width())
                .arg(field.height())
                .arg(outcome.sight.x())
                .arg(outcome.sight.y())));
    }
}

// The count on the step counter as a screen reader reads it: the counter's
// accessible name is its caption, then ": " and the count it shows.
QString WindowOnDesktop::stepCount()
{
    const QString caption = QStringLiteral("Numero di tappe");
    // The program publishes its tree once the bus is up, a moment after
    // its window shows.
    std::optional<QString> name;
    // The condition stores each answer in `name` as it tests it, so the value found is kept after
    // the wait. It waits for the counter to exist, not for a certain count, so callers wait for
    // the walk's outcome first.
    waitUntil([&] { return (name = m_accessibility.nameStartingWith(caption)).has_value(); }, ShowTimeout,
              20);
    // Takes all that follows the first ": ", so "Numero di tappe: 9" gives "9". A counter that was
    // never found gives an empty string, which then fails the caller's comparison.
    return name.value_or(QString()).section(QStringLiteral(": "), 1);
}

LinkLook WindowOnDesktop::seenLinkLook()
{
    // The colours and the extent come from the same grab; two grabs could straddle a repaint.
    const QImage band = m_program->grab(LinkBand);
    LinkLook look;
    look.red = countInk(band, LinkRed, WindowBackground);
    look.blue = countInk(band, LinkBlue, WindowBackground);
    // The span counts columns from the band's left edge. Adding that edge gives client
    // coordinates, which linkLook compares with the link's own position: column 3 of a band that
    // starts at 350 is 353.
    if (const auto span = inkSpan(band, WindowBackground)) {
        look.inkLeft = LinkBand.left() + span->first;
        look.inkRight = LinkBand.left() + span->second;
    }
    return look;
}

// Shows that the program still handles its events. Tests call it between an input and a check that
// nothing changes, so that the quiet is not just that of a program which has yet to get to the
// input.
void WindowOnDesktop::ping()
{
    const auto answer = m_desktop.ping(m_program->window(), PingTimeout);
    QVERIFY2(answer.has_value(), "the program did not answer a ping");
}

// Starts a walk that runs 20 s and waits until it pauses after its first
// step, when the swatch shows the colour of the count 2.
void WindowOnDesktop::startLongWalk()
{
    m_program->click(onPicture1(InsideTheSet));
    // A walk of n steps ends on paletteColour(n + 1), and the colour of a count on the way follows
    // the same rule, hence 3 for the count 2. Seeing it proves that the walk is under way and not
    // merely asked for.
    QVERIFY2(waitUntil([this] { return swatchIs(paletteColour(3)); }, ShowTimeout, 10),
             "the walk from inside the set did not reach its first pause");
}

void WindowOnDesktop::titleAndClientSize()
{
    // The title is published twice, as UTF-8 and as Latin-1 text, and window managers may read
    // either, so both have to carry it.
    QCOMPARE(m_desktop.utf8Text(m_program->window(), "_NET_WM_NAME"), programTitle());
    QCOMPARE(m_desktop.latin1Text(m_program->window(), "WM_NAME"), programTitle());
    QCOMPARE(m_program->clientRect().size(), ClientSize);
}

void WindowOnDesktop::setPictures()
{
    // One grab without a wait is enough, since init() has already given the pictures ShowTimeout
    // to appear.
    const QImage left = m_program->grab(Picture1Area);
    QVERIFY2(countDifferences(left, colourPicture()) == 0,
             qPrintable(describeDifferences(left, colourPicture(), Picture1Area.topLeft())));
    const QImage right = m_program->grab(Picture2Area);
    QVERIFY2(countDifferences(right, greyPicture()) == 0,
             qPrintable(describeDifferences(right, greyPicture(), Picture2Area.topLeft())));
}

void WindowOnDesktop::startingLook_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("atLeast"); // pixels of text in that colour; 0: the whole area is that colour

    QTest::newRow("bare background between the texts") << QRect(356, 436, 120, 70) << WindowBackground << 0;
    QTest::newRow("bare background under the canvases") << QRect(0, 401, 448, 15) << WindowBackground << 0;
    QTest::newRow("step counter empty on brown") << inside(LbltappeRect) << CaptionBrown << 0;
    QTest::newRow("swatch black") << inside(Label4Rect) << Black << 0;
    QTest::newRow("steps caption in brown") << Label1Rect << CaptionBrown << 40;
    QTest::newRow("colour caption in purple") << QRect(600, 408, 100, 25) << CaptionPurple << 40;
    QTest::newRow("colour rule in brown") << Label5Rect << CaptionBrown << 300;
    QTest::newRow("help text in black") << QRect(8, 416, 345, 90) << Black << 300;
    QTest::newRow("site caption in blue") << Label6Band << LinkBlue << 40;
    QTest::newRow("link in blue") << LinkBand << LinkBlue << 40;
}

void WindowOnDesktop::startingLook()
{
    QFETCH(QRect, area);
    QFETCH(QRgb, colour);
    QFETCH(int, atLeast);
    const QImage seen = m_program->grab(area);
    // Two kinds of row share the table. An area of 448 x 15 with atLeast 0 must have all 6720
    // pixels in the colour, while a text row only needs a minimum of ink, because the exact number
    // depends on how the glyphs are drawn.
    if (atLeast == 0) {
        const int count = countColour(seen, colour);
        QVERIFY2(count == area.width() * area.height(), qPrintable(QStringLiteral("%1 of %2 pixels are %3")
                                                                       .arg(count)
                                                                       .arg(area.width() * area.height())
                                                                       .arg(rgbText(colour))));
    } else {
        const int count = countInk(seen, colour, WindowBackground);
        QVERIFY2(count >= atLeast,
                 qPrintable(QStringLiteral("only %1 pixels of text in %2").arg(count).arg(rgbText(colour))));
    }
}

void WindowOnDesktop::walk_data()
{
    QTest::addColumn<QPoint>("press");
    // The X button number: 1 is left, 2 is middle and 3 is right. The rows vary it, along with the
    // modifier, to show that a walk starts whichever is used.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<int>("steps");
    // Written out by hand as steps + 1 in the palette, so nine steps end on paletteColour(10).
    // walk() compares this with what walkFrom works out.
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("immediate escape at the top-left pixel")
        << QPoint(0, 0) << 1 << QString() << 1 << paletteColour(2);
    QTest::newRow("escape at the first step from the right edge")
        << QPoint(397, 198) << 1 << QString() << 2 << paletteColour(3);
    QTest::newRow("escape after nine steps") << QPoint(215, 131) << 1 << QString() << 9 << paletteColour(10);
    QTest::newRow("right button with Shift, eight steps")
        << QPoint(187, 96) << 3 << QStringLiteral("Shift_L") << 8 << paletteColour(9);
    QTest::newRow("middle button with Control, ten steps")
        << QPoint(236, 145) << 2 << QStringLiteral("Control_L") << 10 << paletteColour(11);
}

void WindowOnDesktop::walk()
{
    QFETCH(QPoint, press);
    QFETCH(int, button);
    QFETCH(QString, modifier);
    QFETCH(int, steps);
    QFETCH(QRgb, colour);
    // The expected walk is computed from the rules, and checking it against the table first keeps
    // a mistake in the expectations from being taken for one in the program.
    const WalkOutcome outcome = walkFrom(press);
    QCOMPARE(outcome.steps, steps); // the table agrees with the rules
    QCOMPARE(outcome.colour, colour);

    // The press marks its pixel in the drawing colour the canvas starts with.
    const QByteArray key = modifier.toLatin1();
    if (!key.isEmpty())
        m_desktop.setKey(key.constData(), true);
    // Press and release are separate because the mark in the starting colour has to be seen while
    // the button is down. The release completes the click, and the walk it starts restores the
    // canvas. A modifier stays down around both.
    m_program->press(onPicture1(press), button);
    QVERIFY2(
        waitUntil([&] { return m_program->pixel(onPicture1(press)) == StartingDrawing; }, ShowTimeout),
        qPrintable(
            QStringLiteral("the press is not marked: %1").arg(rgbText(m_program->pixel(onPicture1(press))))));
    m_program->release(button);
    if (!key.isEmpty())
        m_desktop.setKey(key.constData(), false);

    E2E_CHECKED(waitForOutcome(press, outcome));

    // The count, the mark seen through the sight's window and nothing else
    // drawn on the right canvas.
    QCOMPARE(stepCount(), QString::number(steps));
    // The pixel of the press and its neighbours: for (215,131) the square from (214,130) to
    // (216,132). At (0,0) part of it lies off the canvas, where there is nothing to paint over.
    const QRect mark(press - QPoint(1, 1), QSize(3, 3));
    const std::vector<QRect> drawn = {mark, outcome.immediate ? QRect() : outcome.sight};
    // Both images get the same masks, so any difference left is drawing that does not belong
    // there.
    const QImage right = withMasks(m_program->grab(Picture2Area), drawn);
    const QImage wanted = withMasks(greyPicture(), drawn);
    QVERIFY2(countDifferences(right, wanted) == 0,
             qPrintable(describeDifferences(right, wanted, Picture2Area.topLeft())));

    // Every orbit point on the left canvas has its red circle.
    const QImage left = m_program->grab(Picture1Area);
    const QRect canvas(QPoint(0, 0), Picture1Area.size());
    for (const QPoint &point : outcome.orbit) {
        // An orbit can leave the canvas as it escapes; its points out there have no circle to look
        // for.
        if (!canvas.contains(point))
            continue;
        // Clipped to the canvas so that only real pixels are searched. Around a point at (0,50)
        // the square from (-1,49) to (1,51) shrinks to two columns by three rows. One red pixel is
        // enough, as later drawing may cover part of a circle.
        const QImage around = left.copy(QRect(point - QPoint(1, 1), QSize(3, 3)) & canvas);
        QVERIFY2(
            countColour(around, PointRed) > 0,
            qPrintable(QStringLiteral("no red circle at orbit point (%1,%2)").arg(point.x()).arg(point.y())));
    }

    // The next press marks in the colour the walk drew with last; released
    // off the canvas it completes no click, so no walk restores the canvas.
    m_program->press(onPicture1(QuietCorner));
    QVERIFY2(waitUntil([&] { return m_program->pixel(onPicture1(QuietCorner)) == outcome.lastDrawing; },
                       ShowTimeout),
             qPrintable(
                 QStringLiteral("the next press is marked %1, not %2")
                     .arg(rgbText(m_program->pixel(onPicture1(QuietCorner))), rgbText(outcome.lastDrawing))));
    // The pointer has to leave the canvas before the button comes up; in the other order this
    // would be a click and start a walk.
    m_program->moveTo(OffTheCanvas);
    m_program->release();
    E2E_CHECKED(ping());
    // Succeeds when the mark outlasts the quiet spell. A walk started by mistake would restore the
    // canvas and wipe it out.
    QVERIFY(!waitUntil([&] { return m_program->pixel(onPicture1(QuietCorner)) != outcome.lastDrawing; },
                       QuietSpell));
    QCOMPARE(stepCount(), QString::number(steps));
}

// The rows spell out one rule: reaching the link turns it red, only the window's bare background
// turns it blue again, and any other place leaves it as it was. Where the two flags are equal,
// linkLook expects no change at all.
void WindowOnDesktop::linkLook_data()
{
    QTest::addColumn<bool>("startHighlighted");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<bool>("highlighted");

    QTest::newRow("over the link: red and bold") << false << OverLink << true;
    QTest::newRow("over the bare background: blue again") << true << BareBackground << false;
    QTest::newRow("onto the text around it: stays red") << true << OverLabel2 << true;
    QTest::newRow("onto the site caption: stays red") << true << OverLabel6 << true;
    QTest::newRow("onto the left canvas: stays red") << true << QPoint(200, 200) << true;
    QTest::newRow("onto the right canvas: stays red") << true << QPoint(600, 200) << true;
    QTest::newRow("out of the window: stays red") << true << QPoint(820, 300) << true;
    QTest::newRow("bare background while blue: stays blue") << false << BareBackground << false;
    QTest::newRow("bare strip at the left edge: blue again") << true << BareLeftEdge << false;
}

void WindowOnDesktop::linkLook()
{
    QFETCH(bool, startHighlighted);
    QFETCH(QPoint, target);
    QFETCH(bool, highlighted);

    // Kept as the measure for the end of the test, where the bold text is compared with the width
    // and left edge of the regular one.
    const LinkLook regular = seenLinkLook();
    QVERIFY2(regular.normal(), "the link does not start blue");
    if (startHighlighted) {
        m_program->moveTo(OverLink);
        QVERIFY(waitUntil([this] { return seenLinkLook().highlighted(); }, ShowTimeout));
    }
    // Taken before the move, so that the quiet check can compare exact pixel counts and notice
    // even a small change of look.
    const LinkLook before = seenLinkLook();
    m_program->moveTo(target);
    // A change is waited for and may come at any time up to the limit. The lack of one cannot be
    // waited for, so the program is first made to answer and then watched for a short spell.
    if (highlighted != startHighlighted) {
        QVERIFY2(
            waitUntil([&] { return highlighted ? seenLinkLook().highlighted() : seenLinkLook().normal(); },
                      ShowTimeout),
            "the link's look did not change");
    } else {
        E2E_CHECKED(ping());
        QVERIFY2(
            !waitUntil([&] { return seenLinkLook().red != before.red || seenLinkLook().blue != before.blue; },
                       QuietSpell),
            "the link's look changed");
    }
    const LinkLook after = seenLinkLook();
    // Bold is wider; the left edge stays.
    if (highlighted)
        QVERIFY2(after.inkRight - after.inkLeft > regular.inkRight - regular.inkLeft,
                 qPrintable(QStringLiteral("red text %1 px wide, blue %2 px")
                                .arg(after.inkRight - after.inkLeft)
                                .arg(regular.inkRight - regular.inkLeft)));
    else
        QCOMPARE(after.inkRight, regular.inkRight);
    // One pixel of play, because a bold first letter may begin its ink a column away from the
    // regular one.
    QVERIFY(std::abs(after.inkLeft - regular.inkLeft) <= 1);
    QVERIFY(after.inkLeft >= LinkTopLeft.x());
}

void WindowOnDesktop::linkOpensPage_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("duringWalk");

    QTest::newRow("one click") << 1 << false;
    QTest::newRow("three quick clicks") << 3 << false;
    QTest::newRow("a click during a walk") << 1 << true;
}

void WindowOnDesktop::linkOpensPage()
{
    QFETCH(int, clicks);
    QFETCH(bool, duringWalk);

    const QPoint walkPress(215, 131);
    if (duringWalk) {
        m_program->click(onPicture1(walkPress));
        // The walk from this point has nine steps. Seeing the colour of the count 2 means that it
        // is running, with seven steps to go, when the link is clicked.
        QVERIFY(waitUntil([this] { return swatchIs(paletteColour(3)); }, ShowTimeout, 10));
    }
    for (int i = 0; i < clicks; ++i)
        m_program->click(OverLink);
    // At least, not exactly: a surplus request should not run into the timeout here but be
    // reported by the comparison of the sizes below.
    QVERIFY2(waitUntil([&] { return m_display.openedAddresses().size() >= clicks; }, ShowTimeout, 10),
             qPrintable(QStringLiteral("the desktop was asked %1 times, not %2")
                            .arg(m_display.openedAddresses().size())
                            .arg(clicks)));
    E2E_CHECKED(ping());
    // The result is not used. This only gives a surplus request time to arrive before the list is
    // read.
    waitUntil([&] { return m_display.openedAddresses().size() > clicks; }, QuietSpell);
    const QStringList opened = m_display.openedAddresses();
    QCOMPARE(opened.size(), clicks);
    for (const QString &request : opened)
        QCOMPARE(request, pageAddress()); // one argument, exactly the page
    // The opener, and so the browser, inherits the program's standard
    // streams, as whatever the desktop starts does.
    QStringList programStreams;
    // Read while the program is still running, since its entries under /proc go away with it.
    for (int fd = 0; fd <= 2; ++fd)
        programStreams << QFile::symLinkTarget(
            QStringLiteral("/proc/%1/fd/%2").arg(m_program->pid()).arg(fd));
    // One entry is expected for each request, the three targets joined by tabs; three clicks call
    // for three equal entries.
    QCOMPARE(m_display.openerStreams(), QStringList(clicks, programStreams.join(u'\t')));

    if (duringWalk) {
        // The click on the link must not have cut the walk short, so its full outcome and count
        // are still awaited.
        E2E_CHECKED(waitForOutcome(walkPress, walkFrom(walkPress)));
        QCOMPARE(stepCount(), QString::number(walkFrom(walkPress).steps));
    }
}

void WindowOnDesktop::repaintKeepsDrawing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("minimized and restored") << QStringLiteral("minimize");
    QTest::newRow("covered by another window") << QStringLiteral("cover");
    QTest::newRow("enlarged and brought back") << QStringLiteral("resize");
}

void WindowOnDesktop::repaintKeepsDrawing()
{
    QFETCH(QString, how);

    const QPoint press(215, 131);
    m_program->click(onPicture1(press));
    E2E_CHECKED(waitForOutcome(press, walkFrom(press)));
    // Puts the link into its red look as well, so the repaint has to bring back the walk's drawing
    // and a changed label, not just the pictures the program starts with.
    m_program->moveTo(OverLink);
    QVERIFY(waitUntil([this] { return seenLinkLook().highlighted(); }, ShowTimeout));
    const QImage before = m_program->grabClient();
    QCOMPARE(before.size(), ClientSize);
    QVERIFY(countDifferences(m_program->grab(Picture1Area), colourPicture()) > 0); // there is a drawing

    const XWindow window = m_program->window();
    if (how == QLatin1String("minimize")) {
        m_desktop.iconify(window);
        // The window must really be gone before it is called back. Otherwise the comparison below
        // could pass on pixels that were never lost.
        QVERIFY2(waitUntil([&] { return !m_desktop.isViewable(window) && m_desktop.wmState(window) == 3; },
                           ShowTimeout),
                 "the window did not minimize");
        m_desktop.restore(window);
        QVERIFY2(waitUntil([&] { return m_desktop.isViewable(window); }, ShowTimeout),
                 "the window did not come back");
    } else if (how == QLatin1String("cover")) {
        const QRect client = m_program->clientRect();
        // Five pixels larger on each side, so the cover is 10 wider and 10 higher than the client
        // area and leaves none of it showing.
        const XWindow cover = m_desktop.createCover(client.adjusted(-5, -5, 5, 5));
        // Waits for the cover's white on the screen itself; taking the cover away before it was
        // drawn would leave nothing to repaint.
        QVERIFY(waitUntil([&] { return m_desktop.grab(client).pixel(300, 300) == 0xffffffff; }, ShowTimeout));
        m_desktop.destroyWindow(cover);
    } else {
        const QSize larger = ClientSize + QSize(300, 200);
        m_desktop.resize(window, larger);
        // Each size is awaited before the next is asked for, so that the window really goes
        // through both and the second request does not overtake the first.
        QVERIFY(waitUntil([&] { return m_program->clientRect().size() == larger; }, ShowTimeout));
        m_desktop.resize(window, ClientSize);
        QVERIFY(waitUntil([&] { return m_program->clientRect().size() == ClientSize; }, ShowTimeout));
    }
    // Compares the whole client area with the grab from before, labels and link included, and
    // allows for a repaint that arrives in several parts.
    const bool kept =
        waitUntil([&] { return countDifferences(m_program->grabClient(), before) == 0; }, ShowTimeout, 20);
    QVERIFY2(kept, qPrintable(describeDifferences(m_program->grabClient(), before, {})));
}

void WindowOnDesktop::screenshotAfterWalk()
{
    const QPoint press(215, 131);
    m_program->click(onPicture1(press));
    E2E_CHECKED(waitForOutcome(press, walkFrom(press)));
    // The frame takes in what the window manager draws around the window, which is why the shot
    // may be larger than the client area but not smaller.
    const XWindow frame = m_desktop.frameOf(m_program->window());
    const QImage shot = m_desktop.grab(m_desktop.rootRect(frame).value_or(QRect()));
    QVERIFY(shot.width() >= ClientSize.width() && shot.height() >= ClientSize.height());
    const QString file = QDir(outputFolder()).filePath(QStringLiteral("screenshot.png"));
    QVERIFY2(shot.save(file, "PNG", 9), qPrintable(file));
    // PNG loses nothing, so the file read back has to equal the grab; a file cut short or damaged
    // in writing shows up here.
    QCOMPARE(QImage(file), shot);
    qInfo("screenshot: %s", qPrintable(file));
}

void WindowOnDesktop::closeEndsProgram_data()
{
    QTest::addColumn<int>("walks"); // running, nested, when the close comes
    QTest::addColumn<bool>("byWindowManager");

    QTest::newRow("idle") << 0 << false;
    QTest::newRow("during a walk") << 1 << false;
    QTest::newRow("during walks nested five deep") << 5 << false;
    QTest::newRow("by the desktop's close command during a walk") << 1 << true;
}

void WindowOnDesktop::closeEndsProgram()
{
    QFETCH(int, walks);
    QFETCH(bool, byWindowManager);

    if (walks > 0)
        E2E_CHECKED(startLongWalk());
    // Each answer to a ping comes from the pause of the walk just started.
    for (int i = 1; i < walks; ++i) {
        m_program->click(onPicture1(InsideTheSet));
        E2E_CHECKED(ping());
    }
    // A close that finds fewer walks running than the row names would say nothing about that row.
    if (QTest::currentTestFailed())
        return;
    const double start = now();
    if (byWindowManager)
        m_desktop.askWindowManagerToClose(m_program->window());
    else
        m_desktop.askToClose(m_program->window());
    ExitResult exit = m_program->waitForExit(ExitTimeout);
    // Replaces the time in the result with the one since the close request, so the sending of the
    // request is included.
    exit.seconds = now() - start;
    qInfo("closed after %.3f s", exit.seconds);
    QVERIFY2(exit.ended, "the program is still running");
    QVERIFY2(!exit.crashed, "the program crashed");
    // A close in the middle of a walk, even a nested one, counts as a normal end, so the status is
    // the same as when idle.
    QCOMPARE(exit.status, 0);
}

// Supplies main(), which makes the application object and hands it the class. The class is
// declared in a .cpp file, so its moc output has to be included after it, as the next line does.
QTEST_MAIN(WindowOnDesktop)
#include "tst_e2e_window.moc"
