// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "virtualdisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace xdriver {

namespace {

// Brings up a private X desktop in steps that build on one another: a temporary folder with a
// recording URL opener, then the Xvfb server, then a connection to it, then optionally a window
// manager. The server's reported number becomes the display name that programEnvironment() hands
// on, so that environment is meaningful only after the server has answered. The opener script and
// the methods that read its record share nothing but two files in the folder, found through
// URL_OPENER_RECORD. A failed step leaves its message in m_problem, and what already runs is ended
// by the destructor.
constexpr double ServerStartTimeout = 20.0;
constexpr double WindowManagerTimeout = 20.0;
constexpr int LogLinesReported = 40;

// One line per request: the arguments, separated by tabs; and beside it,
// one line per request of where the opener's standard input, output and
// error lead, separated by tabs.
constexpr char OpenerScript[] =
    "#!/bin/sh\n"
    "IFS='\t'\n"
    "line=\"$*\"\n"
    "in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1)\n"
    "err=$(readlink /proc/$$/fd/2)\n"
    "printf '%s\\t%s\\t%s\\n' \"$in\" \"$out\" \"$err\" >>\"$URL_OPENER_RECORD.streams\"\n"
    "printf '%s\\n' \"$line\" >>\"$URL_OPENER_RECORD\"\n";

// What would tie a program to another display or desktop session, scale its
// window, or choose how its pictures reach the X server.
const char *const ForeignVariables[] = {"XDG_CURRENT_DESKTOP",       "XDG_SESSION_DESKTOP",
                                        "DESKTOP_SESSION",           "GNOME_DESKTOP_SESSION_ID",
                                        "KDE_FULL_SESSION",          "KDE_SESSION_VERSION",
                                        "DBUS_SESSION_BUS_ADDRESS",  "WAYLAND_DISPLAY",
                                        "QT_QPA_PLATFORMTHEME",      "QT_STYLE_OVERRIDE",
                                        "QT_SCALE_FACTOR",           "QT_SCREEN_SCALE_FACTORS",
                                        "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                        "DEFAULT_BROWSER",           "BROWSER",
                                        "SESSION_MANAGER",           "XAUTHORITY",
                                        "QT_XCB_NO_MITSHM"};

} // namespace

// QTemporaryDir replaces the XXXXXX with a unique ending and creates the folder here. A
// constructor cannot return failure, so start() checks the result.
VirtualDisplay::VirtualDisplay() : m_folder(QDir::tempPath() + QStringLiteral("/mandel-desktop-XXXXXX")) {}

VirtualDisplay::~VirtualDisplay()
{
    // The clients go before the server they are connected to. The logs are printed once the
    // processes are gone, yet still inside this body, because m_folder removes its files when the
    // members are destroyed afterwards.
    m_desktop.close();
    m_windowManager.reset();
    m_server.reset();
    if (m_reportLogs)
        printLogs();
}

// Stops at the first step that fails and returns false with m_problem set. Nothing is undone here.
bool VirtualDisplay::start(const DisplayOptions &options)
{
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("cannot make a temporary folder: %1").arg(m_folder.errorString());
        return false;
    }
    QDir folder(m_folder.path());
    const QString runtime = path(QStringLiteral("runtime"));
    // mkpath() creates missing parents, so "home/.config" makes "home" as well. The runtime folder
    // is open to its owner alone, as XDG_RUNTIME_DIR has to be.
    if (!folder.mkpath(QStringLiteral("bin")) || !folder.mkpath(QStringLiteral("home/.config")) ||
        !folder.mkpath(QStringLiteral("runtime")) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_problem = QStringLiteral("cannot make the desktop's folders in %1").arg(m_folder.path());
        return false;
    }
    QFile opener(path(QStringLiteral("bin/xdg-open")));
    if (!opener.open(QIODevice::WriteOnly) || opener.write(OpenerScript) < 0 ||
        !opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_problem = QStringLiteral("cannot write %1").arg(opener.fileName());
        return false;
    }
    // Closed before anything can call it: this flushes the script to disk, and Linux refuses to
    // execute a file that is still open for writing.
    opener.close();

    // The server writes its display number to standard output once it
    // accepts clients.
    Launch server;
    server.program = QStringLiteral("Xvfb");
    // The default options give "1600x1200x24", the last number being the colour depth in bits.
    server.arguments = {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height())};
    if (options.dpi > 0)
        server.arguments << QStringLiteral("-dpi") << QString::number(options.dpi);
    // With -noreset the server keeps its state when its last client disconnects, instead of
    // starting over between programs.
    server.arguments << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
    server.environment = QProcessEnvironment::systemEnvironment();
    server.cpus = options.cpus;
    server.logFile = path(QStringLiteral("xvfb.log"));
    server.readOutput = true;
    m_server = std::make_unique<Process>(server);
    // No value here means either that the server could not be run or that no line was read from
    // it; started() tells the two apart for the message below.
    const auto number = m_server->started() ? m_server->readLine(ServerStartTimeout) : std::nullopt;
    if (!number || number->isEmpty()) {
        m_problem = m_server->started()
                        ? QStringLiteral("Xvfb did not start")
                        : QStringLiteral("cannot run Xvfb (is the xvfb package installed?): %1")
                              .arg(m_server->problem());
        m_reportLogs = true;
        return false;
    }
    // A reported "5" becomes ":5".
    m_name = QLatin1Char(':') + QString::fromLatin1(*number);
    if (!m_desktop.open(m_name)) {
        m_problem =
            QStringLiteral("cannot connect to the virtual display %1, or it has no XTest").arg(m_name);
        return false;
    }

    if (options.windowManager) {
        Launch manager;
        if (options.manager == WindowManager::Blackbox) {
            // Its own defaults: the home given to it holds no settings.
            manager.program = QStringLiteral("blackbox");
        } else {
            manager.program = QStringLiteral("openbox");
            manager.arguments = {QStringLiteral("--config-file"), QStringLiteral(OPENBOX_CONFIG),
                                 QStringLiteral("--sm-disable")};
        }
        // Needs m_name, which is set above, for DISPLAY.
        manager.environment = programEnvironment();
        manager.cpus = options.cpus;
        manager.logFile = path(QStringLiteral("wm.log"));
        m_windowManager = std::make_unique<Process>(manager);
        if (!m_windowManager->started()) {
            m_problem = QStringLiteral("cannot run %1 (is the %1 package installed?): %2")
                            .arg(manager.program, m_windowManager->problem());
            return false;
        }
        if (!m_desktop.waitForWindowManager(WindowManagerTimeout)) {
            m_problem = QStringLiteral("no window manager came up");
            m_reportLogs = true;
            return false;
        }
    }
    return true;
}

QProcessEnvironment VirtualDisplay::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : ForeignVariables)
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PATH"),
               path(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    // The script appends to this file and to the same name with ".streams" added;
    // openedAddresses(), openerStreams() and forgetOpened() rely on both names.
    env.insert(QStringLiteral("URL_OPENER_RECORD"), path(QStringLiteral("opened")));
    return env;
}

QString VirtualDisplay::logFile(const QString &program) const
{
    // Only the file name counts, so "/usr/bin/foo" logs to "foo.log", and programs of the same
    // name in different folders share a log. The ".log" ending is what printLogs() looks for.
    return path(QFileInfo(program).fileName() + QStringLiteral(".log"));
}

QStringList VirtualDisplay::recordedLines(const QString &name) const
{
    QFile file(path(name));
    // The record does not exist until the first request, so a file that cannot be opened reads as
    // no requests.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Drops the empty piece after the final newline, and also the empty line that a request
    // without arguments leaves.
    lines.removeAll(QString());
    return lines;
}

QStringList VirtualDisplay::openedAddresses() const { return recordedLines(QStringLiteral("opened")); }

QStringList VirtualDisplay::openerStreams() const { return recordedLines(QStringLiteral("opened.streams")); }

void VirtualDisplay::forgetOpened()
{
    // The script's >> creates the files anew at the next request; removing one that is not there
    // does no harm.
    QFile::remove(path(QStringLiteral("opened")));
    QFile::remove(path(QStringLiteral("opened.streams")));
}

void VirtualDisplay::printLogs() const
{
    const QDir folder(m_folder.path());
    for (const QString &name : folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile log(folder.filePath(name));
        if (!log.open(QIODevice::ReadOnly) || log.size() == 0)
            continue;
        const QList<QByteArray> lines = log.readAll().split('\n');
        std::fprintf(stderr, "--- %s (last lines)\n", qPrintable(name));
        // With 100 pieces this starts at index 60; with fewer than 40, max() keeps it at 0. A log
        // that ends in a newline has an empty last piece, which counts towards the 40.
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - LogLinesReported); i < lines.size(); ++i)
            std::fprintf(stderr, "%s\n", lines[i].constData());
    }
}

} // namespace xdriver
