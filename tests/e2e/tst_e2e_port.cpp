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
// the link must open the site's page (in a new tab of the browser; through
// the desktop's opener under wine). Run by make test-web and, under CTest,
// by make test-windows.
#include "tests/e2e/expected.h"
#include "tests/e2e/testrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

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
};

// The client area's origin on the screen of a window that shows the colour
// picture, if one does, other than at `elsewhere` (where the screen's root
// may still show a closed window's pixels).
std::optional<QPoint> findClient(Desktop &desktop, const QList<QPoint> &elsewhere = {})
{
    const QImage screen = desktop.grab(QRect(QPoint(0, 0), desktop.screenSize()));
    const QImage patch = colourPicture().copy(Landmark).convertToFormat(screen.format());
    const QRgb first = patch.pixel(0, 0);
    for (int y = 0; y + patch.height() <= screen.height(); ++y) {
        for (int x = 0; x + patch.width() <= screen.width(); ++x) {
            if (screen.pixel(x, y) != first)
                continue;
            const QPoint client = QPoint(x, y) - Landmark.topLeft() - Picture1Area.topLeft();
            if (!elsewhere.contains(client) &&
                countDifferences(screen.copy(x, y, patch.width(), patch.height()), patch) == 0)
                return client;
        }
    }
    return std::nullopt;
}

class PortOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameAsLinux();

private:
    Desktop &desktop() { return m_display.desktop(); }
    QImage grab(QPoint client, const QRect &area) { return desktop().grab(area.translated(client)); }
    void click(QPoint at);
    Seen walkTwice(QPoint client);
    std::unique_ptr<Process> startPort(const QStringList &arguments = {});

    VirtualDisplay m_display;
    QTemporaryDir m_profile;
    std::unique_ptr<Process> m_server;
    QString m_kind, m_target;
    bool m_firefox = false;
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
    QVERIFY2(startDesktop(m_display), qPrintable(m_display.problem()));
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

// Presses, waits for each walk's outcome, and returns what both canvases
// show at the end.
Seen PortOnDesktop::walkTwice(QPoint client)
{
    for (const QPoint press : {FirstPress, SecondPress}) {
        const WalkOutcome outcome = walkFrom(press);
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
    return {grab(client, Picture1Area), grab(client, Picture2Area), grab(client, Label2Rect)};
}

std::unique_ptr<Process> PortOnDesktop::startPort(const QStringList &arguments)
{
    Launch launch;
    launch.environment = m_display.programEnvironment();
    if (m_kind == QLatin1String("wine")) {
        launch.program = QStringLiteral("wine");
        // A shortcut is started as Explorer starts it.
        launch.arguments = m_target.endsWith(QLatin1String(".lnk"))
                               ? QStringList{QStringLiteral("start"), QStringLiteral("/wait"),
                                             QStringLiteral("/unix"), m_target}
                               : QStringList{m_target};
        launch.arguments += arguments;
        launch.logFile = m_display.logFile(QStringLiteral("wine"));
        return std::make_unique<Process>(launch);
    }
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
    const QString address =
        line ? QString::fromLatin1(*line).section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0)
             : QString();
    if (!QUrl(address).isValid() || address.isEmpty())
        return {};
    if (m_firefox) {
        // A profile of its own that asks nothing at the first start and
        // leaves the page's colours as they are.
        QFile prefs(m_profile.filePath(QStringLiteral("user.js")));
        if (!prefs.open(QIODevice::WriteOnly | QIODevice::Text))
            return {};
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"layout.css.devPixelsPerPx\", \"1.0\");\n"
                    "user_pref(\"gfx.color_management.mode\", 0);\n");
        prefs.close();
        launch.program = QStringLiteral("firefox-esr");
        launch.arguments = {
            QStringLiteral("--new-instance"), QStringLiteral("--profile"),    m_profile.path(),
            QStringLiteral("--width=1200"),   QStringLiteral("--height=900"), address};
        launch.logFile = m_display.logFile(QStringLiteral("firefox"));
        return std::make_unique<Process>(launch);
    }
    launch.program = QStringLiteral("chromium");
    launch.arguments = {QStringLiteral("--user-data-dir=") + m_profile.path(),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--force-device-scale-factor=1"),
                        QStringLiteral("--force-color-profile=srgb"),
                        QStringLiteral("--use-angle=swiftshader"),
                        QStringLiteral("--enable-unsafe-swiftshader"),
                        QStringLiteral("--window-position=0,0"),
                        QStringLiteral("--window-size=1200,900"),
                        QStringLiteral("--app=") + address};
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0)
        launch.arguments.prepend(QStringLiteral("--no-sandbox"));
    launch.logFile = m_display.logFile(QStringLiteral("chromium"));
    return std::make_unique<Process>(launch);
}

void PortOnDesktop::sameAsLinux()
{
    // The Linux program first, alone on the display.
    std::unique_ptr<ProgramRun> linux = programOn(m_display);
    QVERIFY2(linux->start({}, StartTimeout), qPrintable(linux->problem()));
    QVERIFY(waitUntil([&] { return findClient(desktop()).has_value(); }, StartTimeout, 100));
    const QPoint linuxClient = linux->clientRect().topLeft();
    const Seen wanted = walkTwice(linuxClient);
    QVERIFY2(!wanted.left.isNull(), "the Linux program did not end its walks");
    const ExitResult closed = linux->close(ExitTimeout);
    QVERIFY2(closed.ended && !closed.crashed && closed.status == 0,
             "the Linux program did not end when closed");
    linux.reset();
    // What the program showed stays on the screen's root, which keeps its
    // pixels, until another window covers it.
    std::unique_ptr<Process> port = startPort();
    QVERIFY2(port && port->started(), "the other program could not be started");
    std::optional<QPoint> client;
    QVERIFY2(waitUntil([&] { return (client = findClient(desktop(), {linuxClient})).has_value(); },
                       StartTimeout, 250),
             "the other program's window shows no colour picture");
    if (countDifferences(grab(*client, Picture2Area), greyPicture()) != 0) {
        const QString shot = QDir(outputFolder()).filePath(QStringLiteral("failed-e2e_port.png"));
        desktop().grab(QRect(QPoint(0, 0), desktop().screenSize())).save(shot);
        QFAIL(qPrintable(
            QStringLiteral("the grey picture at (%1,%2) is not the Linux program's; the screen: %3")
                .arg(client->x())
                .arg(client->y())
                .arg(shot)));
    }
    const Seen seen = walkTwice(*client);
    QVERIFY2(!seen.left.isNull(), "the other program did not end its walks as the Linux program did");
    QVERIFY2(countDifferences(seen.left, wanted.left) == 0,
             qPrintable(describeDifferences(seen.left, wanted.left, Picture1Area.topLeft())));
    QVERIFY2(countDifferences(seen.right, wanted.right) == 0,
             qPrintable(describeDifferences(seen.right, wanted.right, Picture2Area.topLeft())));

    // The link.
    if (m_kind == QLatin1String("web")) {
        const std::vector<XWindow> before = desktop().managedWindows();
        QCOMPARE(before.size(), std::size_t(1));
        const XWindow page = before.front();
        // Firefox adds its own name to the page's title.
        QVERIFY2(desktop().utf8Text(page, "_NET_WM_NAME").startsWith(programTitle()),
                 qPrintable(desktop().utf8Text(page, "_NET_WM_NAME")));
        click(*client + OverLink);
        // Chromium shows the new tab in a window of its own next to the
        // page's application window; Firefox in the same window, whose title
        // becomes the new tab's.
        QVERIFY2(waitUntil(
                     [&] {
                         return desktop().managedWindows().size() == 2 ||
                                !desktop().utf8Text(page, "_NET_WM_NAME").startsWith(programTitle());
                     },
                     20.0, 100),
                 "the link opened no new tab");
    } else {
        m_display.forgetOpened();
        click(*client + OverLink);
        QVERIFY2(waitUntil([&] { return !m_display.openedAddresses().isEmpty(); }, 30.0, 100),
                 "the link opened nothing");
        QVERIFY2(m_display.openedAddresses().front().contains(pageAddress()),
                 qPrintable(m_display.openedAddresses().front()));
    }
    port->stop();
    if (m_server)
        m_server->stop();

    // Under wine, its texts are drawn by FreeType, as on Linux: the help
    // text's block is the one that the program draws when told so on its
    // command line, in a window placed away from where the first one was.
    // (Hinting differs from the Linux program's, so the Linux window is no
    // reference for it.)
    if (m_kind == QLatin1String("wine")) {
        const QPoint first = *client;
        port.reset();
        std::unique_ptr<Process> told =
            startPort({QStringLiteral("-platform"), QStringLiteral("windows:fontengine=freetype"),
                       QStringLiteral("-qwindowgeometry"),
                       QStringLiteral("+%1+%2").arg(first.x() + 97).arg(first.y() + 41)});
        QVERIFY2(told && told->started(), "the other program could not be started again");
        QVERIFY2(waitUntil(
                     [&] {
                         return (client = findClient(desktop(), {linuxClient, first})).has_value();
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
