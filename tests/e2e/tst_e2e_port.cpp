// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program as it runs elsewhere, driven on one X display as a user would
// drive it and compared, pixel for pixel, with the Linux program after the
// same presses:
//   E2E_PORT=web:FOLDER  the page in FOLDER, served on 127.0.0.1 by
//                        python3's static server, in Chromium, or in
//                        Firefox with E2E_BROWSER=firefox
//   E2E_PORT=wine:EXE    the Windows program EXE, or the shortcut EXE.lnk,
//                        under wine (WINEPREFIX)
// The other program's window is found on the screen by the colour picture
// it shows, wherever its frame or its page puts it. After a press, its walk
// and a second press, both drawing areas must be the Linux program's; then
// the link must open the site's page (in a new tab of the browser, the page
// staying where it was; through the desktop's opener under wine). The page
// has more rows, each in a browser of its own: a zoom to 125 % and back
// before the walks, and one while the first walk runs, after which the
// whole window must be as after the plain walks; a device pixel ratio of
// 1.5 at which the colour picture must stay sharp; the page opened as a
// file, which must show its note. In Firefox, the page's accessibility tree
// as a screen reader reads it over AT-SPI, on a session bus of the test's
// own: it must name every part that the Linux window names there, and follow
// the counter, a live region, through every count of a walk. In Chromium,
// driven through its DevTools protocol besides: the presses given as a
// finger's taps; phones' (in portrait and in landscape) and a tablet's
// viewports, where swipes must bring each corner of the window into view
// and taps select the pixels under them; the accessibility tree, which must
// name every part that the Linux window names over AT-SPI and follow the
// counter as a live region; and a browser without WebAssembly, where the
// page must say so in its own words with nothing in the console.
// E2E_ROWS=page, phones or devtools runs one group of rows (the page as a
// user drives it, the phones, the rest of what the DevTools protocol
// gives), so that CTest can run them side by side; unset, all run.
// E2E_PAGE_QT is the Qt version the page was built with, for the faults
// that only one Qt has. Under wine, the help text's block must be the one
// the program draws when told to use FreeType. Run by CTest (make test-web
// and make test-windows).
#include "tests/e2e/accessibility.h"
#include "tests/e2e/devtools.h"
#include "tests/e2e/expected.h"
#include "tests/e2e/testrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace e2e;

namespace {

constexpr double StartTimeout = 120.0; // wine's first start, Chromium's WebGL
constexpr double WalkTimeout = 30.0;
constexpr double SettleSeconds = 0.6;

// The presses: a walk of nine steps, then one of ten.
constexpr QPoint FirstPress(215, 131);
constexpr QPoint SecondPress(236, 145);

// A patch of the colour picture on the set's edge, where the bands of the
// counts make every offset look different.
constexpr QRect Landmark(196, 112, 40, 40);

struct Seen {
    QImage left, right, text; // the two drawing areas, the help text's block
    QImage whole;             // the whole client area
};

// A WebDriver server on 127.0.0.1 (WebKitWebDriver), spoken to in plain
// HTTP, one request a connection, each answered before the next.
class WebDriver
{
public:
    explicit WebDriver(quint16 port) : m_port(port) {}
    // The answer's "value", or none when the server did not answer or
    // answered with an error.
    std::optional<QJsonValue> send(const QByteArray &method, const QString &path,
                                   const QJsonObject &body = {}, double timeout = 60.0)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(1000))
            return std::nullopt;
        const QByteArray content =
            method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        socket.write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                     "Content-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(content.size()) + "\r\n\r\n" + content);
        QByteArray answer;
        QElapsedTimer elapsed;
        elapsed.start();
        while (socket.state() == QAbstractSocket::ConnectedState &&
               static_cast<double>(elapsed.elapsed()) < timeout * 1000) {
            socket.waitForReadyRead(100);
            answer += socket.readAll();
        }
        answer += socket.readAll();
        const qsizetype bodyAt = answer.indexOf("\r\n\r\n");
        if (!answer.startsWith("HTTP/1.1 200") || bodyAt < 0)
            return std::nullopt;
        return QJsonDocument::fromJson(answer.mid(bodyAt + 4)).object().value(QStringLiteral("value"));
    }
    bool waitUntilReady(double timeout)
    {
        return waitUntil([&] { return send("GET", QStringLiteral("/status")).has_value(); }, timeout, 100);
    }

private:
    quint16 m_port;
};

// A port on 127.0.0.1 that nothing listens on now.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// WebKitGTK's own small browser, which its WebDriver drives.
QString miniBrowser()
{
    for (const QString &folder :
         QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = QStringLiteral("/usr/lib/%1/webkit2gtk-4.1/MiniBrowser").arg(folder);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// WebKit's window widths: the page's window centred at a whole margin, and
// at an odd one, half a CSS pixel off the whole pixels unless the page
// places it at whole ones.
constexpr int WebKitWidth = 1101;
constexpr int OddMarginWidth = 1100;

// What a row of the page does besides the presses.
enum class Scenario {
    Link,
    OddMargin,
    ZoomRoundTrip,
    ZoomDuringWalk,
    Scale,
    OpenedAsFile,
    Tap,
    Phone,
    ScreenReader,
    TooOld
};

// The groups of rows. E2E_ROWS=page, phones or devtools runs one group
// alone; unset, every row runs.
enum class RowGroup { Page, Phones, DevTools };
constexpr const char *rowGroupName(RowGroup group)
{
    switch (group) {
    case RowGroup::Page:
        return "page";
    case RowGroup::Phones:
        return "phones";
    case RowGroup::DevTools:
        return "devtools";
    }
    return "";
}

// The palette's colours, and nothing else, over a patch of Patch × Patch
// screen pixels that holds at least MinColours of them: the colour picture
// drawn at the device's own pixels. A browser that resamples the canvas
// blends every band's edge into colours of its own.
constexpr int Patch = 60;
constexpr int MinColours = 8;
// More pixels of the picture's two commonest colours than a page without
// it shows.
constexpr int PageDrawn = 20000;
// The note opened from a file: dark pixels of its text, more than a blank
// page has; and the height of the bars above the page, whose icons and
// texts are dark too (Firefox's tabs and address; Chromium's notice that it
// runs without its sandbox, as root).
constexpr int NoteInk = 200;
constexpr int FirefoxBars = 120;
constexpr int ChromiumBar = 80;
// The zoom row: two steps in (125 % in Chromium, 120 % in Firefox), a press
// on the right picture there, and back; the page's margin above the window.
constexpr double Zoom = 1.22;
constexpr QPoint ZoomedPress(600, 200);
constexpr double PageMargin = 16.0;

// The step counter's accessible name: this caption, ": " and its count.
const QString CounterCaption = QStringLiteral("Numero di tappe");
// On a phone: swipes of a finger put down on the page's left margin, beside
// the window (which a touch there leaves alone), half way down the
// viewport, as many as take the narrowest phone's viewport across the page.
constexpr double SwipeX = PageMargin / 2;
constexpr double Swipe = 150.0;
constexpr int Swipes = 4;
// On a busy machine the browser may take a swipe for a shorter one; a pupil
// would swipe again: as many rounds again at most.
constexpr int SwipeRounds = 3;

// JavaScript on the page: whether its window shows; the point of the page's
// visible viewport, in CSS pixels, that lies over a point of the window,
// and the viewport's scale; where the window lies in that viewport, and its
// size and scale.
const QString PageShown =
    QStringLiteral("!document.getElementById('screen').hidden && "
                   "!!document.querySelector('#qt-shadow-container')?.shadowRoot.querySelector('canvas')");
QString viewportPoint(QPoint window)
{
    return QStringLiteral("((x, y) => { const r = document.getElementById('screen').getBoundingClientRect();"
                          " const v = visualViewport;"
                          " return [r.left + x - v.offsetLeft, r.top + y - v.offsetTop, v.scale]; })(%1, %2)")
        .arg(window.x())
        .arg(window.y());
}
const QString WindowInViewport = QStringLiteral(
    "(() => { const r = document.getElementById('screen').getBoundingClientRect(); const v = visualViewport;"
    " return [r.left - v.offsetLeft, r.top - v.offsetTop, r.right - v.offsetLeft, r.bottom - v.offsetTop,"
    " v.width, v.height, v.scale]; })()");

bool sharpPatchOnScreen(const QImage &screen)
{
    std::vector<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(paletteColour(i));
    const auto inPalette = [&](QRgb c) {
        return std::find(palette.begin(), palette.end(), c) != palette.end();
    };
    const int w = screen.width(), h = screen.height();
    // Counts of pixels outside the palette above and left of each pixel.
    std::vector<int> outside(static_cast<std::size_t>((w + 1) * (h + 1)), 0);
    const auto at = [&](int x, int y) -> int & { return outside[static_cast<std::size_t>(y * (w + 1) + x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x + 1, y + 1) =
                at(x, y + 1) + at(x + 1, y) - at(x, y) + (inPalette(screen.pixel(x, y)) ? 0 : 1);
    for (int y = 0; y + Patch <= h; y += 4) {
        for (int x = 0; x + Patch <= w; x += 4) {
            if (at(x + Patch, y + Patch) - at(x, y + Patch) - at(x + Patch, y) + at(x, y) != 0)
                continue;
            std::vector<QRgb> seen;
            for (int dy = 0; dy < Patch; ++dy)
                for (int dx = 0; dx < Patch; ++dx)
                    if (std::find(seen.begin(), seen.end(), screen.pixel(x + dx, y + dy)) == seen.end())
                        seen.push_back(screen.pixel(x + dx, y + dy));
            if (static_cast<int>(seen.size()) >= MinColours)
                return true;
        }
    }
    return false;
}

// A patch of the grey picture, left of the set, far from where the walks
// place the sight: where the window is found once a walk has drawn over the
// colour picture's landmark.
constexpr QRect GreyLandmark(20, 176, 40, 40);

// The client area's origin on the screen of a window that shows the colour
// picture (or the grey one's patch `grey`), if one does, other than at
// `elsewhere` (where the screen's root may still show a closed window's
// pixels).
std::optional<QPoint> findClient(Desktop &desktop, const QList<QPoint> &elsewhere = {},
                                 std::optional<QRect> grey = std::nullopt)
{
    const QImage screen = desktop.grab(QRect(QPoint(0, 0), desktop.screenSize()));
    const QRect landmark = grey.value_or(Landmark);
    const QImage patch =
        (grey ? greyPicture() : colourPicture()).copy(landmark).convertToFormat(screen.format());
    const QRgb first = patch.pixel(0, 0);
    for (int y = 0; y + patch.height() <= screen.height(); ++y) {
        for (int x = 0; x + patch.width() <= screen.width(); ++x) {
            if (screen.pixel(x, y) != first)
                continue;
            const QPoint client =
                QPoint(x, y) - landmark.topLeft() - (grey ? Picture2Area : Picture1Area).topLeft();
            if (!elsewhere.contains(client) &&
                countDifferences(screen.copy(x, y, patch.width(), patch.height()), patch) == 0)
                return client;
        }
    }
    return std::nullopt;
}

// How the page's browser is started.
struct PageStart {
    double scale = 1.0;
    bool asFile = false;
    int width = WebKitWidth;
    bool devTools = false;     // Chromium speaks the DevTools protocol (m_devTools)
    bool screenReader = false; // Firefox publishes the page's tree on m_pageBus
    QStringList chromiumFlags; // besides the usual ones
};

class PortOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sameAsLinux_data();
    void sameAsLinux();

private:
    Desktop &desktop() { return m_display.desktop(); }
    QImage grab(QPoint client, const QRect &area) { return desktop().grab(area.translated(client)); }
    void click(QPoint at);
    void key(const char *modifier, const char *keysym);
    // Presses at a canvas position of the left picture: a click by default.
    using Press = std::function<void(QPoint canvas)>;
    Seen walkTwice(QPoint client, const Press &press = {}, bool firstDone = false);
    std::unique_ptr<Process> startPort(const PageStart &start = {});
    bool pageQtBefore(int major, int minor) const;
    std::unique_ptr<Process> startWine(const QStringList &arguments = {});
    void tapOn(QPoint canvas);
    QString counterText();
    void checkTooOld();
    void checkPhone(QSize viewport, double ratio);
    void checkScreenReader(QPoint client);

    VirtualDisplay m_display;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<Process> m_server;
    std::unique_ptr<Process> m_port;
    QString m_kind, m_target;
    bool m_firefox = false;
    bool m_webkit = false;
    std::unique_ptr<WebDriver> m_driver;
    std::unique_ptr<DevTools> m_devTools;
    std::unique_ptr<AccessibilityBus> m_pageBus; // where Firefox publishes the page's tree
    QString m_session;
    Seen m_wanted;
    QPoint m_linuxClient;
    QStringList m_linuxNames; // the accessible names of the Linux window's parts
    QImage m_pageWhole;       // the page's window after the walks of the first row
    QString m_rows;           // the group of rows to run, or empty for all
};

void PortOnDesktop::initTestCase()
{
    const QString port = qEnvironmentVariable("E2E_PORT");
    m_kind = port.section(QLatin1Char(':'), 0, 0);
    m_target = port.section(QLatin1Char(':'), 1);
    if (m_kind != QLatin1String("web") && m_kind != QLatin1String("wine"))
        QFAIL("E2E_PORT must be web:FOLDER or wine:EXE");
    QVERIFY2(QFileInfo::exists(m_target), qPrintable(m_target + QStringLiteral(" is missing")));
    m_firefox = qEnvironmentVariable("E2E_BROWSER") == QLatin1String("firefox");
    m_webkit = qEnvironmentVariable("E2E_BROWSER") == QLatin1String("webkit");
    m_rows = qEnvironmentVariable("E2E_ROWS");
    const auto groups = {RowGroup::Page, RowGroup::Phones, RowGroup::DevTools};
    QVERIFY2(m_rows.isEmpty() ||
                 std::any_of(groups.begin(), groups.end(),
                             [&](RowGroup group) { return m_rows == QLatin1String(rowGroupName(group)); }),
             qPrintable(QStringLiteral("E2E_ROWS must be page, phones or devtools, not ") + m_rows));
    QVERIFY2(startDesktop(m_display), qPrintable(m_display.problem()));

    // The Linux program first, alone on the display.
    // In Chromium and Firefox, its parts' names as a screen reader reads
    // them, for the page's accessibility tree (in Chromium a row of the
    // DevTools group).
    const bool readNames =
        m_kind == QLatin1String("web") && !m_webkit &&
        (m_rows.isEmpty() ||
         m_rows == QLatin1String(rowGroupName(m_firefox ? RowGroup::Page : RowGroup::DevTools)));
    AccessibilityBus bus;
    if (readNames)
        QVERIFY2(bus.start(), qPrintable(bus.problem()));
    std::unique_ptr<ProgramRun> linux = programOn(m_display);
    QVERIFY2(linux->start(readNames ? bus.programEnvironment() : QStringList(), StartTimeout),
             qPrintable(linux->problem()));
    QVERIFY(waitUntil([&] { return findClient(desktop()).has_value(); }, StartTimeout, 100));
    m_linuxClient = linux->clientRect().topLeft();
    if (readNames) {
        QVERIFY2(
            waitUntil([&] { return bus.nameStartingWith(CounterCaption).has_value(); }, StartTimeout, 100),
            "the Linux program publishes no accessible names");
        m_linuxNames = bus.childNames();
    }
    m_wanted = walkTwice(m_linuxClient);
    QVERIFY2(!m_wanted.left.isNull(), "the Linux program did not end its walks");
    const ExitResult closed = linux->close(ExitTimeout);
    QVERIFY2(closed.ended && !closed.crashed && closed.status == 0,
             "the Linux program did not end when closed");
}

void PortOnDesktop::cleanup()
{
    if (m_driver && !m_session.isEmpty())
        m_driver->send("DELETE", QStringLiteral("/session/") + m_session);
    m_session.clear();
    m_driver.reset();
    m_devTools.reset();
    if (m_port)
        m_port->stop();
    if (m_server)
        m_server->stop();
    m_port.reset();
    m_server.reset();
    m_pageBus.reset();
    m_profile.reset();
    desktop().releaseAll();
}

bool PortOnDesktop::pageQtBefore(int major, int minor) const
{
    const QStringList version = qEnvironmentVariable("E2E_PAGE_QT").split(QLatin1Char('.'));
    if (version.size() < 2)
        return false;
    return version[0].toInt() < major || (version[0].toInt() == major && version[1].toInt() < minor);
}

void PortOnDesktop::key(const char *modifier, const char *keysym)
{
    desktop().setKey(modifier, true);
    desktop().setKey(keysym, true);
    desktop().sync();
    QTest::qWait(30);
    desktop().setKey(keysym, false);
    desktop().setKey(modifier, false);
    desktop().sync();
    // The browser lays the page out again at its new zoom.
    QTest::qWait(1000);
}

void PortOnDesktop::click(QPoint at)
{
    desktop().movePointer(at);
    desktop().setButton(1, true);
    desktop().sync();
    QTest::qWait(50);
    desktop().setButton(1, false);
    desktop().sync();
}

// Presses (the second alone when the first walk is done), waits for each
// walk's outcome, and returns what the window shows at the end.
Seen PortOnDesktop::walkTwice(QPoint client, const Press &pressAt, bool firstDone)
{
    for (const QPoint press : {FirstPress, SecondPress}) {
        if (firstDone && press == FirstPress)
            continue;
        const WalkOutcome outcome = walkFrom(press);
        if (pressAt)
            pressAt(press);
        else
            click(client + onPicture1(press));
        const bool ended = waitUntil(
            [&] {
                const QImage swatch = grab(client, inside(Label4Rect));
                return swatch.pixel(swatch.width() / 2, swatch.height() / 2) == outcome.colour &&
                       desktop().grab(QRect(client + onPicture2(press), QSize(1, 1))).pixel(0, 0) ==
                           outcome.colour;
            },
            WalkTimeout, 20);
        if (!ended)
            return {};
    }
    QTest::qWait(static_cast<int>(SettleSeconds * 1000));
    return {grab(client, Picture1Area), grab(client, Picture2Area), grab(client, Label2Rect),
            grab(client, QRect(QPoint(0, 0), ClientSize))};
}

std::unique_ptr<Process> PortOnDesktop::startWine(const QStringList &arguments)
{
    Launch launch;
    launch.environment = m_display.programEnvironment();
    launch.program = QStringLiteral("wine");
    // A shortcut is started as Explorer starts it.
    launch.arguments =
        m_target.endsWith(QLatin1String(".lnk"))
            ? QStringList{QStringLiteral("start"), QStringLiteral("/wait"), QStringLiteral("/unix"), m_target}
            : QStringList{m_target};
    launch.arguments += arguments;
    launch.logFile = m_display.logFile(QStringLiteral("wine"));
    return std::make_unique<Process>(launch);
}

std::unique_ptr<Process> PortOnDesktop::startPort(const PageStart &start)
{
    const double scale = start.scale;
    const bool asFile = start.asFile;
    const int width = start.width;
    Launch launch;
    launch.environment = m_display.programEnvironment();
    if (m_kind == QLatin1String("wine"))
        return startWine();
    m_profile = std::make_unique<QTemporaryDir>();
    // The browser's own temporary files (its singleton's socket among them)
    // go with its profile, however it ends.
    launch.environment.insert(QStringLiteral("TMPDIR"), m_profile->path());
    Launch server;
    server.program = QStringLiteral("/usr/bin/python3");
    server.arguments = {QStringLiteral("-u"),          QStringLiteral("-m"),
                        QStringLiteral("http.server"), QStringLiteral("0"),
                        QStringLiteral("--bind"),      QStringLiteral("127.0.0.1"),
                        QStringLiteral("--directory"), m_target};
    server.environment = launch.environment;
    server.readOutput = true;
    m_server = std::make_unique<Process>(server);
    // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
    const std::optional<QByteArray> line = m_server->readLine(20.0);
    QString address =
        line ? QString::fromLatin1(*line).section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0)
             : QString();
    if (!QUrl(address).isValid() || address.isEmpty())
        return {};
    if (asFile)
        address =
            QUrl::fromLocalFile(QDir(m_target).absoluteFilePath(QStringLiteral("index.html"))).toString();
    const QString ratio = QString::number(scale);
    if (m_webkit) {
        const quint16 port = freePort();
        launch.program = QStringLiteral("WebKitWebDriver");
        launch.arguments = {QStringLiteral("--port=%1").arg(port)};
        launch.logFile = m_display.logFile(QStringLiteral("webkit"));
        auto driver = std::make_unique<Process>(launch);
        m_driver = std::make_unique<WebDriver>(port);
        if (!driver->started() || !m_driver->waitUntilReady(20.0))
            return {};
        const QJsonObject options{{QStringLiteral("binary"), miniBrowser()},
                                  {QStringLiteral("args"), QJsonArray{QStringLiteral("--automation")}}};
        const QJsonObject capabilities{{QStringLiteral("alwaysMatch"),
                                        QJsonObject{{QStringLiteral("webkitgtk:browserOptions"), options}}}};
        const std::optional<QJsonValue> session = m_driver->send(
            "POST", QStringLiteral("/session"), {{QStringLiteral("capabilities"), capabilities}});
        if (!session)
            return {};
        m_session = session->toObject().value(QStringLiteral("sessionId")).toString();
        const QString base = QStringLiteral("/session/") + m_session;
        m_driver->send("POST", base + QStringLiteral("/window/rect"),
                       {{QStringLiteral("x"), 0},
                        {QStringLiteral("y"), 0},
                        {QStringLiteral("width"), width},
                        {QStringLiteral("height"), 900}});
        if (!m_driver->send("POST", base + QStringLiteral("/url"), {{QStringLiteral("url"), address}}))
            return {};
        return driver;
    }
    if (m_firefox) {
        // A profile of its own that asks nothing at the first start and
        // leaves the page's colours as they are.
        QFile prefs(m_profile->filePath(QStringLiteral("user.js")));
        if (!prefs.open(QIODevice::WriteOnly | QIODevice::Text))
            return {};
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"gfx.color_management.mode\", 0);\n");
        prefs.write(
            QStringLiteral("user_pref(\"layout.css.devPixelsPerPx\", \"%1\");\n").arg(ratio).toUtf8());
        prefs.close();
        if (start.screenReader) {
            m_pageBus = std::make_unique<AccessibilityBus>();
            if (!m_pageBus->start())
                return {};
            for (const QString &setting : m_pageBus->programEnvironment())
                launch.environment.insert(setting.section(QLatin1Char('='), 0, 0),
                                          setting.section(QLatin1Char('='), 1));
            launch.environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
        }
        launch.program = QStringLiteral("firefox-esr");
        launch.arguments = {
            QStringLiteral("--new-instance"), QStringLiteral("--profile"),     m_profile->path(),
            QStringLiteral("--width=1400"),   QStringLiteral("--height=1000"), address};
        launch.logFile = m_display.logFile(QStringLiteral("firefox"));
        return std::make_unique<Process>(launch);
    }
    launch.program = QStringLiteral("chromium");
    launch.arguments = {QStringLiteral("--user-data-dir=") + m_profile->path(),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--force-device-scale-factor=") + ratio,
                        QStringLiteral("--force-color-profile=srgb"),
                        QStringLiteral("--use-angle=swiftshader"),
                        QStringLiteral("--enable-unsafe-swiftshader"),
                        QStringLiteral("--window-position=0,0"),
                        QStringLiteral("--window-size=1400,1000"),
                        QStringLiteral("--app=") + address};
    launch.arguments += start.chromiumFlags;
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0)
        launch.arguments.prepend(QStringLiteral("--no-sandbox"));
    launch.logFile = m_display.logFile(QStringLiteral("chromium"));
    if (!start.devTools)
        return std::make_unique<Process>(launch);
    m_devTools = std::make_unique<DevTools>();
    launch.arguments.prepend(DevTools::argument());
    launch.descriptors = m_devTools->descriptors();
    auto chromium = std::make_unique<Process>(launch);
    if (!chromium->started() || !m_devTools->attach(StartTimeout))
        return {};
    return chromium;
}

// A finger on the left picture at a canvas position, as a touch screen
// gives it.
void PortOnDesktop::tapOn(QPoint canvas)
{
    const QJsonArray point =
        m_devTools->evaluate(viewportPoint(onPicture1(canvas))).value_or(QJsonValue()).toArray();
    if (point.size() == 3)
        m_devTools->tap(point[0].toDouble(), point[1].toDouble());
}

// What the counter's element on the page says.
QString PortOnDesktop::counterText()
{
    return m_devTools
        ->evaluate(QStringLiteral("Array.from(document.querySelector('#qt-shadow-container').shadowRoot"
                                  ".querySelectorAll('*')).find(e => e.childElementCount === 0 &&"
                                  " e.textContent.startsWith('%1'))?.textContent")
                       .arg(CounterCaption))
        .value_or(QJsonValue())
        .toString();
}

void PortOnDesktop::checkScreenReader(QPoint client)
{
    // What a screen reader reads of the page now, and what it hears of the
    // counter: Chromium's tree through the DevTools protocol, Firefox's over
    // AT-SPI. A node of a live region is "live:" and its text.
    std::function<QStringList()> read, heard;
    if (m_firefox) {
        read = [this] { return m_pageBus->pageTexts(programTitle()); };
        heard = [this] {
            const std::optional<QString> text = m_pageBus->liveText(programTitle());
            return text ? QStringList{QStringLiteral("live:") + *text} : QStringList();
        };
    } else {
        QVERIFY(m_devTools->call(QStringLiteral("Accessibility.enable")));
        read = [this] { return m_devTools->accessibleNames(); };
        heard = read;
    }
    QStringList names;
    waitUntil([&] { return (names = read()).size() >= m_linuxNames.size(); }, WalkTimeout, 250);
    QVERIFY2(!m_linuxNames.isEmpty(), "the Linux window's names were not read");
    for (const QString &name : std::as_const(m_linuxNames))
        QVERIFY2(names.contains(name), qPrintable(QStringLiteral("the page's tree lacks \"%1\"; it names %2")
                                                      .arg(name, names.join(QStringLiteral(" | ")))));
    // The counter, a live region, as it changes during a walk; found before
    // the press, so that the first count, shown for one step, is heard.
    const QStringList before = heard();
    QVERIFY2(std::any_of(before.cbegin(), before.cend(),
                         [](const QString &name) { return name.startsWith(QLatin1String("live:")); }),
             "the page's tree has no live region");
    const WalkOutcome outcome = walkFrom(FirstPress);
    click(client + onPicture1(FirstPress));
    const QString last = CounterCaption + QStringLiteral(": %1").arg(outcome.steps);
    QStringList counts;
    waitUntil(
        [&] {
            for (const QString &name : heard())
                if (name.startsWith(QStringLiteral("live:") + CounterCaption) && !counts.contains(name))
                    counts.append(name);
            return counts.contains(QStringLiteral("live:") + last);
        },
        WalkTimeout, mandel::facts::StepPauseMilliseconds / 5);
    // Every step's count at least once, polled five times a step.
    QVERIFY2(counts.size() >= outcome.steps && counts.contains(QStringLiteral("live:") + last),
             qPrintable(QStringLiteral("during a walk the live counter named only: ") +
                        counts.join(QStringLiteral(" | "))));
}

void PortOnDesktop::checkTooOld()
{
    // The page loaded again with its console watched from the start.
    QVERIFY(m_devTools->call(QStringLiteral("Runtime.enable")));
    QVERIFY(m_devTools->call(QStringLiteral("Page.reload")));
    const QString shown = QStringLiteral(
        "(() => { const status = document.getElementById('status');"
        " return document.readyState === 'complete' && !status.hidden && status.offsetHeight > 0"
        " && document.getElementById('screen').hidden ? document.getElementById('message').textContent : ''; "
        "})()");
    QString message;
    waitUntil(
        [&] { return !(message = m_devTools->evaluate(shown).value_or(QJsonValue()).toString()).isEmpty(); },
        StartTimeout, 250);
    QTest::qWait(static_cast<int>(SettleSeconds * 1000));
    QVERIFY2(message.contains(QStringLiteral("WebAssembly")) &&
                 message.contains(QStringLiteral("browser aggiornato")),
             qPrintable(QStringLiteral("without WebAssembly the page says: ") + message));
    m_devTools->evaluate(QStringLiteral("0")); // the events so far
    for (const QJsonObject &event : m_devTools->events())
        QVERIFY2(
            event.value(QStringLiteral("method")).toString() != QLatin1String("Runtime.exceptionThrown") &&
                event[QStringLiteral("params")][QStringLiteral("type")].toString() != QLatin1String("error"),
            qPrintable(QStringLiteral("without WebAssembly the page leaves an error in the console: ") +
                       QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact))));
}

void PortOnDesktop::checkPhone(QSize viewport, double ratio)
{
    QVERIFY(m_devTools->call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                             {{QStringLiteral("width"), viewport.width()},
                              {QStringLiteral("height"), viewport.height()},
                              {QStringLiteral("deviceScaleFactor"), ratio},
                              {QStringLiteral("mobile"), true}}));
    QVERIFY(m_devTools->call(QStringLiteral("Emulation.setTouchEmulationEnabled"),
                             {{QStringLiteral("enabled"), true}, {QStringLiteral("maxTouchPoints"), 5}}));
    QVERIFY(m_devTools->call(QStringLiteral("Page.reload")));
    QVERIFY2(waitUntil([&] { return m_devTools->evaluate(PageShown).value_or(false).toBool(); }, StartTimeout,
                       250),
             "on the phone the page shows no window");
    QTest::qWait(static_cast<int>(SettleSeconds * 1000));
    const auto where = [&] {
        return m_devTools->evaluate(WindowInViewport).value_or(QJsonValue()).toArray();
    };
    // Swipes from the page's margin that pan towards the window's bottom
    // right corner, then back.
    const auto inView = [&](int towards) {
        const QJsonArray seen = where();
        if (seen.size() != 7)
            return false;
        return towards < 0
                   ? seen[2].toDouble() <= seen[4].toDouble() && seen[3].toDouble() <= seen[5].toDouble()
                   : seen[0].toDouble() >= 0 && seen[1].toDouble() >= 0;
    };
    for (const int towards : {-1, 1}) {
        bool shown = false;
        for (int round = 0; round < SwipeRounds && !shown; ++round) {
            for (int i = 0; i < Swipes; ++i)
                m_devTools->swipe(SwipeX, viewport.height() / 2.0, Swipe * towards, Swipe * towards);
            QTest::qWait(static_cast<int>(SettleSeconds * 1000));
            shown = inView(towards);
        }
        QVERIFY2(shown, towards < 0
                            ? "on the phone the window's bottom right corner cannot be brought into view"
                            : "on the phone the window's top left corner cannot be brought into view");
    }
    for (const QPoint press : {FirstPress, SecondPress}) {
        const WalkOutcome outcome = walkFrom(press);
        tapOn(press);
        const QString last = CounterCaption + QStringLiteral(": %1").arg(outcome.steps);
        QVERIFY2(waitUntil([&] { return counterText() == last; }, WalkTimeout, 50),
                 qPrintable(QStringLiteral("on the phone the walk did not end at %1; the counter: %2")
                                .arg(last, counterText())));
        QTest::qWait(static_cast<int>(SettleSeconds * 1000));
    }
    // Back at the desktop's viewport, the pictures are the Linux program's.
    QVERIFY(m_devTools->call(QStringLiteral("Emulation.clearDeviceMetricsOverride")));
    QVERIFY(m_devTools->call(QStringLiteral("Emulation.setTouchEmulationEnabled"),
                             {{QStringLiteral("enabled"), false}}));
    m_devTools->evaluate(QStringLiteral("window.scrollTo(0, 0)"));
    // The page places its window again once it is laid out at the new
    // width: where it stays.
    std::optional<QPoint> client, before;
    QVERIFY2(waitUntil(
                 [&] {
                     before = std::exchange(client, findClient(desktop(), {m_linuxClient}, GreyLandmark));
                     return client.has_value() && client == before;
                 },
                 WalkTimeout, 500),
             "after the phone the page shows no grey picture");
    const QImage left = grab(*client, Picture1Area), right = grab(*client, Picture2Area);
    QVERIFY2(countDifferences(left, m_wanted.left) == 0,
             qPrintable(describeDifferences(left, m_wanted.left, Picture1Area.topLeft())));
    QVERIFY2(countDifferences(right, m_wanted.right) == 0,
             qPrintable(describeDifferences(right, m_wanted.right, Picture2Area.topLeft())));
}

void PortOnDesktop::sameAsLinux_data()
{
    QTest::addColumn<int>("scenario");
    // A phone's or a tablet's viewport, in CSS pixels, and its device pixel
    // ratio.
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<double>("ratio");
    // The rows come in groups, which CTest runs side by side (E2E_ROWS).
    const auto row = [this](RowGroup group, const char *name, Scenario scenario, QSize viewport = {},
                            double ratio = 1.0) {
        if (m_rows.isEmpty() || m_rows == QLatin1String(rowGroupName(group)))
            QTest::newRow(name) << int(scenario) << viewport << ratio;
    };
    row(RowGroup::Page, "walks and the link", Scenario::Link);
    if (m_webkit)
        row(RowGroup::Page, "walks at an odd margin", Scenario::OddMargin);
    if (m_kind != QLatin1String("web") || m_webkit)
        return;
    row(RowGroup::Page, "zoom in and back", Scenario::ZoomRoundTrip);
    // It compares the whole window with the first row's.
    row(RowGroup::Page, "zoom during a walk", Scenario::ZoomDuringWalk);
    row(RowGroup::Page, "device pixel ratio 1.5", Scenario::Scale, {}, 1.5);
    row(RowGroup::Page, "opened as a file", Scenario::OpenedAsFile);
    if (m_firefox) {
        // What a screen reader reads of the page over AT-SPI.
        row(RowGroup::Page, "the screen reader's tree", Scenario::ScreenReader);
        return;
    }
    // What the DevTools protocol shows or gives of the page.
    row(RowGroup::DevTools, "a tap", Scenario::Tap);
    row(RowGroup::Phones, "phone 360x640 at 3", Scenario::Phone, QSize(360, 640), 3.0);
    row(RowGroup::Phones, "phone 412x915 at 2.625", Scenario::Phone, QSize(412, 915), 2.625);
    row(RowGroup::Phones, "phone in landscape 640x360 at 3", Scenario::Phone, QSize(640, 360), 3.0);
    row(RowGroup::DevTools, "tablet 768x1024 at 2", Scenario::Phone, QSize(768, 1024), 2.0);
    row(RowGroup::DevTools, "the screen reader's tree", Scenario::ScreenReader);
    row(RowGroup::DevTools, "a browser without WebAssembly", Scenario::TooOld);
}

void PortOnDesktop::sameAsLinux()
{
    QFETCH(int, scenario);
    QFETCH(QSize, viewport);
    QFETCH(double, ratio);
    const auto row = static_cast<Scenario>(scenario);
    const bool web = m_kind == QLatin1String("web");
    // What an earlier row's window showed stays on the screen's root, which
    // keeps its pixels, until another window covers it: one of ours does.
    const QRect screenRect(QPoint(0, 0), desktop().screenSize());
    desktop().destroyWindow(desktop().createCover(screenRect));

    PageStart start;
    start.scale = row == Scenario::Scale ? ratio : 1.0;
    start.asFile = row == Scenario::OpenedAsFile;
    start.width = row == Scenario::OddMargin ? OddMarginWidth : WebKitWidth;
    start.devTools = !m_firefox && (row == Scenario::Tap || row == Scenario::Phone ||
                                    row == Scenario::ScreenReader || row == Scenario::TooOld);
    start.screenReader = m_firefox && row == Scenario::ScreenReader;
    if (row == Scenario::TooOld)
        start.chromiumFlags = QStringList{QStringLiteral("--js-flags=--jitless")};
    m_port = startPort(start);
    QVERIFY2(m_port && m_port->started(), "the other program could not be started");

    if (row == Scenario::TooOld) {
        E2E_CHECKED(checkTooOld());
        return;
    }
    if (row == Scenario::Phone) {
        E2E_CHECKED(checkPhone(viewport, ratio));
        return;
    }

    if (row == Scenario::OpenedAsFile) {
        std::optional<XWindow> page;
        QVERIFY2(waitUntil(
                     [&] {
                         const std::vector<XWindow> windows = desktop().managedWindows();
                         if (windows.size() == 1 &&
                             desktop().utf8Text(windows.front(), "_NET_WM_NAME").contains(programTitle()))
                             page = windows.front();
                         return page.has_value();
                     },
                     StartTimeout, 100),
                 "the page opened as a file has not the window's title");
        QTest::qWait(static_cast<int>(SettleSeconds * 1000));
        QVERIFY2(!findClient(desktop()).has_value(), "the page opened as a file shows the program");
        // The note's text, dark on the page's plain background, below
        // whatever bar the browser shows above the page.
        const std::optional<QRect> window = desktop().rootRect(*page);
        QVERIFY(window.has_value());
        const QImage shown = desktop().grab(window->adjusted(0, m_firefox ? FirefoxBars : ChromiumBar, 0, 0));
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ink += qGray(shown.pixel(x, y)) < 96 ? 1 : 0;
        QVERIFY2(
            ink >= NoteInk,
            qPrintable(QStringLiteral("the page opened as a file shows no note (%1 dark pixels)").arg(ink)));
        return;
    }

    if (row == Scenario::Scale) {
        // Drawn when the colour picture's commonest colours are on the screen.
        QVERIFY2(waitUntil(
                     [&] {
                         const QImage screen = desktop().grab(screenRect);
                         return countColour(screen, paletteColour(1)) +
                                    countColour(screen, paletteColour(2)) >
                                PageDrawn;
                     },
                     StartTimeout, 250),
                 "the page at 1.5 shows no colour picture");
        QTest::qWait(static_cast<int>(SettleSeconds * 1000));
        if (m_firefox && pageQtBefore(6, 8))
            QEXPECT_FAIL("", "the page built with Qt 6.4 lets Firefox resample its canvas at 1.5", Abort);
        QVERIFY2(sharpPatchOnScreen(desktop().grab(screenRect)),
                 "at 1.5 the colour picture is resampled: no patch of it holds the palette's colours alone");
        return;
    }

    std::optional<QPoint> client;
    QVERIFY2(waitUntil([&] { return (client = findClient(desktop(), {m_linuxClient})).has_value(); },
                       StartTimeout, 250),
             "the other program's window shows no colour picture");
    if (countDifferences(grab(*client, Picture2Area), greyPicture()) != 0) {
        const QString shot = QDir(outputFolder()).filePath(QStringLiteral("failed-e2e_port.png"));
        desktop().grab(screenRect).save(shot);
        QFAIL(qPrintable(
            QStringLiteral("the grey picture at (%1,%2) is not the Linux program's; the screen: %3")
                .arg(client->x())
                .arg(client->y())
                .arg(shot)));
    }

    if (row == Scenario::ZoomRoundTrip) {
        // A press on the page's background beside the window gives the page
        // the keyboard; then 110 %, 125 % (120 % in Firefox) and back.
        click(*client + QPoint(-40, 200));
        key("Control_L", "equal");
        key("Control_L", "equal");
        // A press on the right picture, which selects nothing, at the zoom:
        // the window's point ZoomedPress, scaled about the page's top centre.
        const QPointF centre = QPointF(*client) + QPointF(ClientSize.width() / 2.0, -PageMargin);
        click((centre + (QPointF(ZoomedPress) - QPointF(ClientSize.width() / 2.0, -PageMargin)) * Zoom)
                  .toPoint());
        QTest::qWait(static_cast<int>(SettleSeconds * 1000));
        key("Control_L", "0");
        client = findClient(desktop(), {m_linuxClient});
        QVERIFY2(client.has_value() && countDifferences(grab(*client, Picture2Area), greyPicture()) == 0,
                 "after a zoom and back the page does not show the grey picture as it was");
    }

    if (row == Scenario::ZoomDuringWalk) {
        // The first walk runs while the page is zoomed in twice and back;
        // it goes on, or starts again, and ends as it does unzoomed.
        const WalkOutcome outcome = walkFrom(FirstPress);
        click(*client + onPicture1(FirstPress));
        key("Control_L", "equal");
        key("Control_L", "equal");
        key("Control_L", "0");
        // The walk draws over the colour picture's landmark; the grey
        // picture's, away from the sight, shows where the window is now.
        QVERIFY2(
            waitUntil(
                [&] { return (client = findClient(desktop(), {m_linuxClient}, GreyLandmark)).has_value(); },
                WalkTimeout, 100),
            "after a zoom during a walk and back the page shows no grey picture");
        QVERIFY2(
            waitUntil(
                [&] {
                    const QImage swatch = grab(*client, inside(Label4Rect));
                    return swatch.pixel(swatch.width() / 2, swatch.height() / 2) == outcome.colour &&
                           desktop().grab(QRect(*client + onPicture2(FirstPress), QSize(1, 1))).pixel(0, 0) ==
                               outcome.colour;
                },
                WalkTimeout, 20),
            "the walk zoomed in and back did not end as the Linux program's");
    }

    if (row == Scenario::ScreenReader) {
        E2E_CHECKED(checkScreenReader(*client));
        return;
    }

    const Seen seen =
        walkTwice(*client, row == Scenario::Tap ? Press([&](QPoint press) { tapOn(press); }) : Press(),
                  row == Scenario::ZoomDuringWalk);
    if (row == Scenario::OddMargin && pageQtBefore(6, 8))
        QEXPECT_FAIL("",
                     "the page built with Qt 6.4 centres its window at half a CSS pixel, where a press "
                     "selects the neighbouring point",
                     Abort);
    QVERIFY2(!seen.left.isNull(), "the other program did not end its walks as the Linux program did");
    QVERIFY2(countDifferences(seen.left, m_wanted.left) == 0,
             qPrintable(describeDifferences(seen.left, m_wanted.left, Picture1Area.topLeft())));
    QVERIFY2(countDifferences(seen.right, m_wanted.right) == 0,
             qPrintable(describeDifferences(seen.right, m_wanted.right, Picture2Area.topLeft())));
    if (row == Scenario::Link && web)
        m_pageWhole = seen.whole;
    if (row == Scenario::ZoomDuringWalk) {
        // Texts, counter and swatch too: the whole window as after the same
        // walks unzoomed (its texts are the browser's, not the Linux
        // program's, whose hinting differs).
        QVERIFY2(!m_pageWhole.isNull(), "the page's window after the plain walks is missing");
        QVERIFY2(countDifferences(seen.whole, m_pageWhole) == 0,
                 qPrintable(describeDifferences(seen.whole, m_pageWhole, QPoint())));
    }
    if (row != Scenario::Link)
        return;

    if (web) {
        const std::vector<XWindow> before = desktop().managedWindows();
        QCOMPARE(before.size(), std::size_t(1));
        const XWindow page = before.front();
        // Firefox adds its own name to the page's title, WebKit's browser
        // under its driver a mark before it.
        const auto showsPage = [&] {
            return desktop().utf8Text(page, "_NET_WM_NAME").contains(programTitle());
        };
        QVERIFY2(showsPage(), qPrintable(desktop().utf8Text(page, "_NET_WM_NAME")));
        click(*client + OverLink);
        // Chromium shows the new tab in a window of its own next to the
        // page's application window, and the page stays in its own; Firefox
        // shows it in the same window, whose title becomes the new tab's,
        // and its first tab is the page, still where it was.
        QVERIFY2(waitUntil([&] { return desktop().managedWindows().size() == 2 || !showsPage(); }, 20.0, 100),
                 "the link opened no new tab");
        if (m_firefox) {
            QVERIFY2(desktop().managedWindows().size() == 1, "Firefox opened a window rather than a tab");
            key("Control_L", "Prior");
        }
        QVERIFY2(
            waitUntil(showsPage, 20.0, 100),
            qPrintable(QStringLiteral("the page left for %1").arg(desktop().utf8Text(page, "_NET_WM_NAME"))));
    } else {
        m_display.forgetOpened();
        click(*client + OverLink);
        QVERIFY2(waitUntil([&] { return !m_display.openedAddresses().isEmpty(); }, 30.0, 100),
                 "the link opened nothing");
        QVERIFY2(m_display.openedAddresses().front().contains(pageAddress()),
                 qPrintable(m_display.openedAddresses().front()));
    }
    // Under wine, its texts are drawn by FreeType, as on Linux: the help
    // text's block is the one that the program draws when told so on its
    // command line, in a window placed away from where the first one was.
    // (Hinting differs from the Linux program's, so the Linux window is no
    // reference for it.)
    if (m_kind == QLatin1String("wine")) {
        const QPoint first = *client;
        m_port->stop();
        m_port.reset();
        std::unique_ptr<Process> told =
            startWine({QStringLiteral("-platform"), QStringLiteral("windows:fontengine=freetype"),
                       QStringLiteral("-qwindowgeometry"),
                       QStringLiteral("+%1+%2").arg(first.x() + 97).arg(first.y() + 41)});
        QVERIFY2(told && told->started(), "the other program could not be started again");
        QVERIFY2(waitUntil(
                     [&] {
                         return (client = findClient(desktop(), {m_linuxClient, first})).has_value();
                     },
                     StartTimeout, 250),
                 "the other program, started again, shows no colour picture");
        QTest::qWait(static_cast<int>(SettleSeconds * 1000));
        const QImage freetype = grab(*client, Label2Rect);
        told->stop();
        QVERIFY2(countDifferences(seen.text, freetype) == 0,
                 qPrintable(describeDifferences(seen.text, freetype, Label2Rect.topLeft())));
    }
}

} // namespace

QTEST_MAIN(PortOnDesktop)
#include "tst_e2e_port.moc"
