// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program on a Wayland desktop, natively (Qt's wayland platform), on a
// headless sway of the test's own: the client area as the same window shows
// it on an X server, a walk and its outcome as on X, the link lit by the
// pointer arriving on it however it arrives, the page handed to the
// desktop's opener (with an activation token from Qt 6.8 on), presses on the
// left picture's outermost screen pixels of a scaled output, and a close
// from the desktop that ends the program with status 0.
#include "expected.h"
#include "testrun.h"

#include "wldriver/compositor.h"
#include "wldriver/waylandrun.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QTest>
#include <QVersionNumber>

#include <cmath>
#include <functional>
#include <utility>

using namespace e2e;
using wldriver::Compositor;
using wldriver::WaylandRun;

namespace {

constexpr double StartTimeout = 30.0;
constexpr double ShowTimeout = 10.0;
constexpr int ClickAttempts = 5;
constexpr double StepSeconds = 0.2;
constexpr int SettlePollMs = 300;
constexpr QPoint WindowAt(100, 100); // layout pixels, whole screen pixels at 1, 1.5 and 2
constexpr QPoint OffTheWindow(0, 0); // screen pixels
// Qt 6.8's own warning when a window first drawn before the compositor told
// it its fractional scale is repainted at that scale; it comes now and then,
// says nothing of the program, and what the window shows is right.
const QByteArray StaleRatioWarning = "The cached device pixel ratio value was stale on window update.  "
                                     "Please file a QTBUG which explains how to reproduce.\n";

// Qt hands the compositor's activation token to the opener from 6.8 on, and
// follows a fractional scale from then on too (wp_fractional_scale_v1).
bool qtHasActivationTokens() { return QLibraryInfo::version() >= QVersionNumber(6, 8); }

// A position as Wayland carries it: in 1/256 of a pixel.
double asWaylandCarriesIt(double position) { return std::round(position * 256.0) / 256.0; }

// Waits until two looks at `grab` a moment apart agree, and returns it.
template <typename Grab> QImage settled(Grab grab)
{
    QImage last;
    xdriver::waitUntil(
        [&] {
            QImage seen = grab();
            return !seen.isNull() && std::exchange(last, seen) == seen;
        },
        ShowTimeout, SettlePollMs);
    return last;
}

// Whether the two show the same; if not, both are kept in the test's build
// folder to be looked at.
bool sameAsOnX11(const QImage &wayland, const QImage &x11)
{
    if (wayland.size() == x11.size() && countDifferences(wayland, x11) == 0)
        return true;
    const QString name = QStringLiteral("%1/failed-wayland-%2")
                             .arg(outputFolder(), QLatin1String(QTest::currentTestFunction()));
    wayland.save(name + QStringLiteral("-wayland.png"));
    x11.save(name + QStringLiteral("-x11.png"));
    return false;
}

// Where the left picture's drawing area lies in `shot`: the first place
// where two of its rows show as the picture has them.
std::optional<QPoint> findPicture(const QImage &shot)
{
    const QImage &picture = colourPicture();
    constexpr int Span = 64;
    constexpr int SecondRow = 100;
    const auto rowAt = [&](int x, int y, int pictureRow) {
        for (int i = 0; i < Span; ++i)
            if ((shot.pixel(x + i, y) & RGB_MASK) != (picture.pixel(i, pictureRow) & RGB_MASK))
                return false;
        return true;
    };
    for (int y = 0; y + SecondRow < shot.height(); ++y)
        for (int x = 0; x + Span <= shot.width(); ++x)
            if (rowAt(x, y, 0) && rowAt(x, y + SecondRow, SecondRow))
                return QPoint(x, y);
    return std::nullopt;
}

struct LinkLook {
    int red = 0;
    int blue = 0;
    bool highlighted() const { return red > 0 && blue == 0; }
    bool normal() const { return blue > 0 && red == 0; }
};

} // namespace

class WaylandDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void clientAreaAsOnX11();
    void walkAsOnX11();
    void linkLightsOnEntering_data();
    void linkLightsOnEntering();
    void linkLightsUnderAStillPointer();
    void linkOpensPage();
    void titleBarOfQtsOwn();
    void outermostPixels_data();
    void outermostPixels();

private:
    enum class Placement { Fixed, Centred };
    void start(double scale = 1.0, Placement where = Placement::Fixed);
    bool swatchIs(QRgb colour);
    LinkLook seenLinkLook();
    // What the same window shows on an X server after `presses`.
    QImage onX11(const std::vector<QPoint> &presses, QRgb swatch);

    Compositor m_compositor;
    std::unique_ptr<WaylandRun> m_program;
    bool m_fractional = false; // the run was at a fractional scale
};

void WaylandDesktop::initTestCase()
{
    QDir output(outputFolder());
    for (const QString &old : output.entryList({QStringLiteral("failed-wayland-*.png")}, QDir::Files))
        output.remove(old);
    QVERIFY2(m_compositor.start(), qPrintable(m_compositor.problem()));
}

void WaylandDesktop::start(double scale, Placement where)
{
    if (m_compositor.scale() != scale)
        QVERIFY2(m_compositor.setScale(scale), "sway did not take the scale");
    m_program = std::make_unique<WaylandRun>(m_compositor, testedProgram());
    QVERIFY2(m_program->start({}, StartTimeout), qPrintable(m_program->problem()));
    QCOMPARE(m_program->clientRect().size(), ClientSize);
    if (where == Placement::Fixed) {
        // sway centres a new window, which may put its corner between two
        // pixels. At a corner on a whole screen pixel the pixels drawn and
        // the positions pressed agree exactly, at every scale.
        QVERIFY(m_compositor.moveWindow(m_program->pid(), WindowAt));
        QVERIFY(xdriver::waitUntil([this] { return m_program->clientRect().topLeft() == WindowAt; },
                                   ShowTimeout, 20));
    }
    // The swatch is drawn last of all; wait for it before pressing.
    QVERIFY(xdriver::waitUntil([this] { return swatchIs(Black); }, ShowTimeout, 20));
}

// The desktop's close request ends the program with status 0, and it said
// nothing on the way.
void WaylandDesktop::cleanup()
{
    const std::unique_ptr<WaylandRun> run = std::move(m_program);
    if (QTest::currentTestFailed()) {
        m_compositor.reportLogsAtEnd();
        if (run && run->isRunning()) {
            const QString file = QStringLiteral("%1/failed-wayland-%2.png")
                                     .arg(outputFolder(), QLatin1String(QTest::currentTestFunction()));
            run->grabClient().save(file);
            qInfo("failure screenshot: %s", qPrintable(file));
        }
    }
    m_compositor.setButton(false);
    m_compositor.forgetOpened();
    if (!run)
        return;
    if (run->isRunning()) {
        const xdriver::ExitResult exit = run->close(ExitTimeout);
        QVERIFY2(exit.ended, "the program did not end after a close request");
        QVERIFY2(!exit.crashed, "the program crashed on closing");
        QCOMPARE(exit.status, 0);
    }
    QByteArray printed = run->printed();
    if (std::exchange(m_fractional, false))
        printed.replace(StaleRatioWarning, "");
    QVERIFY2(printed.isEmpty(), printed.constData());
}

bool WaylandDesktop::swatchIs(QRgb colour)
{
    // The middle of the swatch: its edges may blend where a window pixel
    // falls across screen pixels.
    const QRect middle = toScreen(QRectF(inside(Label4Rect)), m_compositor.scale()).adjusted(3, 3, -3, -3);
    const QImage seen = m_program->grab(middle);
    return !seen.isNull() && countColour(seen, colour) == seen.width() * seen.height();
}

LinkLook WaylandDesktop::seenLinkLook()
{
    const QImage band = m_program->grab(LinkBand);
    return {countInk(band, LinkRed, WindowBackground), countInk(band, LinkBlue, WindowBackground)};
}

QImage WaylandDesktop::onX11(const std::vector<QPoint> &presses, QRgb swatch)
{
    VirtualDisplay display;
    if (!startDesktop(display)) {
        qWarning("no X server: %s", qPrintable(display.problem()));
        return {};
    }
    std::unique_ptr<ProgramRun> program = programOn(display);
    if (!program->start()) {
        qWarning("%s", qPrintable(program->problem()));
        return {};
    }
    const auto swatchShows = [&](QRgb colour) {
        const QImage seen = program->grab(inside(Label4Rect));
        return !seen.isNull() && countColour(seen, colour) == seen.width() * seen.height();
    };
    xdriver::waitUntil([&] { return swatchShows(Black); }, ShowTimeout, 20);
    for (const QPoint &press : presses)
        program->click(press);
    xdriver::waitUntil([&] { return swatchShows(swatch); }, ShowTimeout + 100 * StepSeconds, 20);
    const QImage seen = settled([&] { return program->grabClient(); });
    endProgram(display, program);
    return seen;
}

// What the window shows at first is what it shows on X11, pixel for pixel:
// the same pictures, texts in the same fonts, the same colours.
void WaylandDesktop::clientAreaAsOnX11()
{
    E2E_CHECKED(start());
    m_compositor.movePointer(OffTheWindow); // sway draws the pointer into what grim sees
    const QImage wayland = settled([this] { return m_program->grabClient(); });
    const QImage x11 = onX11({}, Black);
    QVERIFY(!x11.isNull());
    QCOMPARE(wayland.size(), x11.size());
    QVERIFY2(sameAsOnX11(wayland, x11), qPrintable(describeDifferences(wayland, x11, QPoint(0, 0))));
}

// A press walks the orbit of its point: the counter, the swatch, the orbit
// drawn, the sight and the mark end as the rules say and as on X11.
void WaylandDesktop::walkAsOnX11()
{
    E2E_CHECKED(start());
    const QPoint canvas(179, 105);
    const WalkOutcome outcome = walkFrom(canvas);
    QCOMPARE(outcome.steps, 8);
    m_program->click(onPicture1(canvas));
    m_compositor.movePointer(OffTheWindow);
    QVERIFY2(xdriver::waitUntil([&] { return swatchIs(outcome.colour); },
                                outcome.steps * StepSeconds + ShowTimeout, 20),
             qPrintable(QStringLiteral("the swatch did not turn %1").arg(rgbText(outcome.colour))));
    const QImage wayland = settled([this] { return m_program->grabClient(); });
    const std::optional<QRect> sight = boundsOf(wayland.copy(Picture2Area), SightField);
    QVERIFY2(sight.has_value(), "no sight on the right picture");
    QCOMPARE(sight->topLeft(), outcome.sight.topLeft() + QPoint(1, 1)); // the field inside its frame
    const QImage x11 = onX11({onPicture1(canvas)}, outcome.colour);
    QVERIFY(!x11.isNull());
    QVERIFY2(sameAsOnX11(wayland, x11), qPrintable(describeDifferences(wayland, x11, QPoint(0, 0))));
}

void WaylandDesktop::linkLightsOnEntering_data()
{
    QTest::addColumn<QPoint>("from"); // in client pixels; outside the window where negative
    QTest::newRow("from outside the window, straight onto the link") << QPoint(-40, 518);
    QTest::newRow("from the help text") << OverLabel2;
}

// Wayland tells where the pointer entered in its enter event, and need send
// no motion after it: the link lights all the same.
void WaylandDesktop::linkLightsOnEntering()
{
    QFETCH(QPoint, from);
    E2E_CHECKED(start());
    m_program->moveTo(from);
    QVERIFY(xdriver::waitUntil([this] { return seenLinkLook().normal(); }, ShowTimeout));
    m_program->moveTo(OverLink);
    QVERIFY2(xdriver::waitUntil([this] { return seenLinkLook().highlighted(); }, ShowTimeout),
             "the link did not light");
    // Then over bare background it goes dark again, as on any desktop.
    m_program->moveTo(BareBackground);
    QVERIFY(xdriver::waitUntil([this] { return seenLinkLook().normal(); }, ShowTimeout));
}

// The window opens where the pointer already rests on the link's place:
// the link lights without the pointer moving.
void WaylandDesktop::linkLightsUnderAStillPointer()
{
    E2E_CHECKED(start(1.0, Placement::Centred));
    const QRect client = m_program->clientRect();
    m_compositor.movePointer(QPoint(0, 0));
    const xdriver::ExitResult exit = std::exchange(m_program, nullptr)->close(ExitTimeout);
    QVERIFY(exit.ended && exit.status == 0);
    // sway puts each new window in the middle of the output: the same place.
    m_compositor.movePointer(client.topLeft() + OverLink);
    E2E_CHECKED(start(1.0, Placement::Centred));
    QCOMPARE(m_program->clientRect(), client);
    QVERIFY2(xdriver::waitUntil([this] { return seenLinkLook().highlighted(); }, ShowTimeout),
             "the link did not light under the pointer");
}

// A click on the link hands the page, as xdg-open's one argument, to the
// desktop's opener; from Qt 6.8 on with the compositor's activation token,
// so that the desktop may bring the browser to the front.
void WaylandDesktop::linkOpensPage()
{
    E2E_CHECKED(start());
    m_program->click(OverLink);
    QVERIFY2(xdriver::waitUntil([this] { return !m_compositor.openRequests().isEmpty(); }, ShowTimeout),
             "the desktop's opener was not asked");
    const wldriver::OpenRequest request = m_compositor.openRequests().constFirst();
    QCOMPARE(request.arguments, QStringList{pageAddress()});
    if (qtHasActivationTokens())
        QVERIFY2(!request.activationToken.isEmpty(), "no activation token for the browser");
}

// Where the compositor draws no title bar (GNOME, weston), Qt draws its
// own, and it has a maximize button whatever the window's flags say (Qt 6.4
// and 6.8 alike). A click on it asks the compositor to maximize the window;
// the window asks at once to be normal again, and stays where and as large
// as it was. Its close button ends the program with status 0.
void WaylandDesktop::titleBarOfQtsOwn()
{
    const auto stop = qScopeGuard([this] { m_compositor.stopWeston(); });
    QVERIFY2(m_compositor.startWeston(), qPrintable(m_compositor.problem()));
    const QRect weston = m_compositor.westonOnScreen();
    xdriver::Launch launch;
    launch.program = testedProgram();
    launch.environment = m_compositor.westonEnvironment();
    // The window's requests to the compositor, as libwayland names them.
    launch.environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    launch.logFile = m_compositor.logFile(QStringLiteral("program-on-weston"));
    xdriver::Process program(launch);
    QVERIFY2(program.started(), qPrintable(program.problem()));
    std::optional<QPoint> picture;
    QVERIFY2(xdriver::waitUntil(
                 [&] {
                     picture = findPicture(m_compositor.grab(weston));
                     return picture.has_value() || !program.running();
                 },
                 StartTimeout, 100) &&
                 picture,
             "the window did not show on weston");

    // Qt's title bar lies 30 pixels above the client area and 3 beyond its
    // sides; its buttons, 18 pixels square, 8 from the right and 5 apart,
    // are from the right close, maximize and minimize.
    const QPoint frame = weston.topLeft() + *picture - Picture1Area.topLeft() - QPoint(3, 30);
    const int right = ClientSize.width() + 2 * 3 - 8;
    const QPoint closeButton = frame + QPoint(right - 18 / 2, 30 / 2);
    const QPoint maximizeButton = frame + QPoint(right - 18 - 5 - 18 / 2, 30 / 2);
    const auto requests = [&] {
        QFile log(launch.logFile);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    // A click that comes before the nested weston has handed the pointer to
    // the window (on a slow machine) is lost: each button is clicked until
    // it has been heard, a few times at most.
    const auto clickUntil = [&](QPoint button, const std::function<bool()> &heard) {
        for (int attempt = 0; attempt < ClickAttempts; ++attempt) {
            m_compositor.movePointer(button);
            m_compositor.setButton(true);
            m_compositor.setButton(false);
            if (xdriver::waitUntil(heard, ShowTimeout / ClickAttempts, 20))
                return true;
        }
        return false;
    };
    QVERIFY2(clickUntil(maximizeButton, [&] { return requests().contains(".set_maximized("); }),
             "no request to maximize");
    QVERIFY2(xdriver::waitUntil(
                 [&] {
                     const QByteArray asked = requests();
                     return asked.indexOf(".unset_maximized(", asked.indexOf(".set_maximized(")) > 0;
                 },
                 ShowTimeout, 20),
             "no request to be normal again after the one to maximize");
    // Qt 6.11's own title bar does not survive a return from the maximized
    // state, however soon the window asks for it: the window's last buffer
    // is then one of the client area's size without the title bar, and
    // weston shows the window black and bare until it next repaints, whether
    // the undo is made at once, from the event loop or later. Abort: the
    // buttons are then gone.
    if (QLibraryInfo::version() >= QVersionNumber(6, 11))
        QEXPECT_FAIL("", "Qt 6.11's title bar is lost on leaving the maximized state", Abort);
    QVERIFY2(xdriver::waitUntil([&] { return findPicture(m_compositor.grab(weston)) == picture; },
                                ShowTimeout, 100),
             "the window did not come back to its place");

    QVERIFY2(clickUntil(closeButton, [&] { return !program.running(); }),
             "the close button did not end the program");
    const xdriver::ExitResult exit = program.waitForExit(ExitTimeout);
    QVERIFY2(exit.ended, "the close button did not end the program");
    QVERIFY(!exit.crashed);
    QCOMPARE(exit.status, 0);
}

void WaylandDesktop::outermostPixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    std::vector<double> scales{2.0};
    if (qtHasActivationTokens())
        scales.push_back(1.5);
    for (const double scale : scales)
        for (const bool right : {false, true})
            for (const bool bottom : {false, true})
                QTest::addRow("scale %g, %s-%s", scale, bottom ? "bottom" : "top", right ? "right" : "left")
                    << scale << right << bottom;
}

// A click on a corner pixel of the left picture's area on the screen walks
// the point that the pixel's top-left corner stands for.
void WaylandDesktop::outermostPixels()
{
    QFETCH(double, scale);
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    m_fractional = scale != std::round(scale);
    E2E_CHECKED(start(scale));
    const QSize onScreen = m_program->clientOnScreen().size();
    QVERIFY(std::abs(onScreen.width() - ClientSize.width() * scale) <= 1.0 &&
            std::abs(onScreen.height() - ClientSize.height() * scale) <= 1.0);

    const auto [left, rightmost] = screenSpan(Picture1Area.left(), Picture1Area.width(), scale);
    const auto [top, lowest] = screenSpan(Picture1Area.top(), Picture1Area.height(), scale);
    const QPoint screenPress(right ? rightmost : left, bottom ? lowest : top);
    const QPointF press(asWaylandCarriesIt(screenPress.x() / scale) - Picture1Area.left(),
                        asWaylandCarriesIt(screenPress.y() / scale) - Picture1Area.top());
    const WalkOutcome outcome = walkFrom(press);
    m_program->click(screenPress);
    QVERIFY2(xdriver::waitUntil([&] { return swatchIs(outcome.colour); },
                                outcome.steps * StepSeconds + ShowTimeout, 20),
             qPrintable(QStringLiteral("the swatch did not turn %1").arg(rgbText(outcome.colour))));
}

QTEST_MAIN(WaylandDesktop)
#include "tst_e2e_wayland.moc"
