// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "virtualdisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace xdriver {

namespace {

// Brings up an X server and, if asked, a window manager as child processes, and opens the
// connection used to drive them. start follows a fixed order: the server reports its number, the
// number gives the display name, the connection is opened by that name, and the window manager
// comes last. A process started before a later step fails is kept until the object goes or another
// start replaces it.
constexpr double ServerStartTimeout = 20.0;
constexpr double WindowManagerTimeout = 20.0;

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

} // namespace

VirtualDisplay::VirtualDisplay() : DesktopSession("mandel-desktop-XXXXXX") {}

VirtualDisplay::~VirtualDisplay()
{
    // Clients go before their server. Left to the members' own destruction, in reverse order of
    // declaration, m_desktop would be closed last, after the server had ended.
    m_desktop.close();
    m_windowManager.reset();
    m_server.reset();
}

bool VirtualDisplay::start(const DisplayOptions &options)
{
    if (!makeFolders(OpenerScript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;

    // The server writes its display number to standard output once it
    // accepts clients.
    Launch server;
    server.program = QStringLiteral("Xvfb");
    server.arguments = {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height())};
    // With 0 or less the option is left out altogether.
    if (options.dpi > 0)
        server.arguments << QStringLiteral("-dpi") << QString::number(options.dpi);
    // Without -noreset the server would reset itself whenever its last client disconnects.
    server.arguments << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
    // The plain system environment, as there is no display name yet to pass on.
    server.environment = QProcessEnvironment::systemEnvironment();
    server.cpus = options.cpus;
    server.logFile = path(QStringLiteral("xvfb.log"));
    // Needed for readLine below: -displayfd 1 sends the number to standard output.
    server.readOutput = true;
    m_server = std::make_unique<Process>(server);
    // A server that could not be run is not read from; that case, a timeout and an empty line all
    // end in the branch below, which then tells them apart by started().
    const auto number = m_server->started() ? m_server->readLine(ServerStartTimeout) : std::nullopt;
    if (!number || number->isEmpty()) {
        m_problem = m_server->started()
                        ? QStringLiteral("Xvfb did not start")
                        : QStringLiteral("cannot run Xvfb (is the xvfb package installed?): %1")
                              .arg(m_server->problem());
        m_reportLogs = true;
        return false;
    }
    // A line of "7" becomes ":7".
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
        // Asked for only now, because addDisplay fills DISPLAY from m_name, which is set above.
        manager.environment = programEnvironment();
        manager.cpus = options.cpus;
        manager.logFile = path(QStringLiteral("wm.log"));
        m_windowManager = std::make_unique<Process>(manager);
        if (!m_windowManager->started()) {
            // Both %1 places take the program's name, and %2 the reason it could not be run.
            m_problem = QStringLiteral("cannot run %1 (is the %1 package installed?): %2")
                            .arg(manager.program, m_windowManager->problem());
            return false;
        }
        // started() only tells that the process runs; windows shown before the manager has taken
        // over could go unmanaged.
        if (!m_desktop.waitForWindowManager(WindowManagerTimeout)) {
            m_problem = QStringLiteral("no window manager came up");
            m_reportLogs = true;
            return false;
        }
    }
    return true;
}

void VirtualDisplay::addDisplay(QProcessEnvironment &env) const
{
    env.insert(QStringLiteral("DISPLAY"), m_name);
    // Keeps Qt programs on X11 even when the surrounding session would have them choose Wayland.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

QStringList VirtualDisplay::openedAddresses() const { return recordedLines(QStringLiteral("opened")); }

// The opener script appends ".streams" to its record's name, so this name has to stay in step with
// "opened" and that ending.
QStringList VirtualDisplay::openerStreams() const { return recordedLines(QStringLiteral("opened.streams")); }

} // namespace xdriver
