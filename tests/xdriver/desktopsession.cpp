// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktopsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace xdriver {

namespace {

// Keeps one private folder per desktop and builds from it what the programs started there see. A
// derived desktop calls makeFolders first, which lays out the folders and writes the opener
// script; programEnvironment then points HOME, the runtime directory, PATH and the opener's record
// into them. Requests come back through the file "opened", which recordedLines can read and
// forgetOpened removes. Logs are named by logFile, and their ".log" ending is how printLogs finds
// them again when the object is destroyed.
constexpr int LogLinesReported = 40;

// What would tie a program to another display or desktop session, scale its
// window, choose its decorations or how its pictures reach the server, or
// hand it another desktop's activation.
const char *const ForeignVariables[] = {"DISPLAY",
                                        "WAYLAND_DISPLAY",
                                        "XDG_CURRENT_DESKTOP",
                                        "XDG_SESSION_DESKTOP",
                                        "XDG_SESSION_TYPE",
                                        "DESKTOP_SESSION",
                                        "GNOME_DESKTOP_SESSION_ID",
                                        "KDE_FULL_SESSION",
                                        "KDE_SESSION_VERSION",
                                        "DBUS_SESSION_BUS_ADDRESS",
                                        "SESSION_MANAGER",
                                        "XAUTHORITY",
                                        "XDG_ACTIVATION_TOKEN",
                                        "SWAYSOCK",
                                        "I3SOCK",
                                        "QT_QPA_PLATFORMTHEME",
                                        "QT_STYLE_OVERRIDE",
                                        "QT_SCALE_FACTOR",
                                        "QT_SCREEN_SCALE_FACTORS",
                                        "QT_ENABLE_HIGHDPI_SCALING",
                                        "QT_AUTO_SCREEN_SCALE_FACTOR",
                                        "QT_XCB_NO_MITSHM",
                                        "QT_WAYLAND_DISABLE_WINDOWDECORATION",
                                        "QT_WAYLAND_DECORATION",
                                        "QT_WAYLAND_SHELL_INTEGRATION",
                                        "DEFAULT_BROWSER",
                                        "BROWSER"};

} // namespace

// The folder is created here, but a failure stays unnoticed until makeFolders asks isValid().
DesktopSession::DesktopSession(const char *folderName)
    : m_folder(QDir::tempPath() + QLatin1Char('/') + QLatin1String(folderName))
{}

DesktopSession::~DesktopSession()
{
    // Members are destroyed after this body, so m_folder and the logs in it still exist here.
    if (m_reportLogs)
        printLogs();
}

bool DesktopSession::makeFolders(const char *openerScript, QFileDevice::Permissions shared)
{
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("cannot make a temporary folder: %1").arg(m_folder.errorString());
        return false;
    }
    const QFileDevice::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QDir dir(m_folder.path());
    // The steps stop at the first that fails. mkpath makes missing parents too, so "home" comes
    // with "home/.config". The runtime directory is narrowed to its owner, as the XDG rules demand
    // of XDG_RUNTIME_DIR, however wide `shared` is.
    if (!QFile::setPermissions(m_folder.path(), shared) || !dir.mkpath(QStringLiteral("bin")) ||
        !dir.mkpath(QStringLiteral("home/.config")) || !dir.mkpath(QStringLiteral("runtime")) ||
        !QFile::setPermissions(path(QStringLiteral("runtime")), own)) {
        m_problem = QStringLiteral("cannot make the desktop's folders in %1").arg(m_folder.path());
        return false;
    }
    // The name matters: programs that run xdg-open find this script because bin stands first on
    // their PATH. It also needs execute permission from `shared`.
    QFile opener(path(QStringLiteral("bin/xdg-open")));
    if (!opener.open(QIODevice::WriteOnly) || opener.write(openerScript) < 0 ||
        !opener.setPermissions(shared)) {
        m_problem = QStringLiteral("cannot write %1").arg(opener.fileName());
        return false;
    }
    return true;
}

QProcessEnvironment DesktopSession::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing must come before addDisplay: the list holds DISPLAY and WAYLAND_DISPLAY, and a
    // later removal would take out what addDisplay set under those names.
    for (const char *name : ForeignVariables)
        env.remove(QLatin1String(name));
    addDisplay(env);
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    // The inherited PATH is kept behind our bin, so "/usr/bin" becomes "<folder>/bin:/usr/bin" and
    // other programs are still found.
    env.insert(QStringLiteral("PATH"),
               path(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("URL_OPENER_RECORD"), path(QStringLiteral("opened")));
    return env;
}

QString DesktopSession::logFile(const QString &program) const
{
    // Only the base name counts: "/opt/a/tool" and "/opt/b/tool" both log to "tool.log".
    return path(QFileInfo(program).fileName() + QStringLiteral(".log"));
}

QStringList DesktopSession::recordedLines(const QString &name) const
{
    // A file that does not exist yet gives an empty list, the same as one without lines.
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "a\n\nb\n" splits into "a", "", "b" and "", of which "a" and "b" remain.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

void DesktopSession::forgetOpened()
{
    QFile::remove(path(QStringLiteral("opened")));
    QFile::remove(path(QStringLiteral("opened.streams")));
}

void DesktopSession::printLogs() const
{
    const QDir dir(m_folder.path());
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile log(dir.filePath(name));
        if (!log.open(QIODevice::ReadOnly) || log.size() == 0)
            continue;
        const QList<QByteArray> lines = log.readAll().split('\n');
        std::fprintf(stderr, "--- %s (last lines)\n", qPrintable(name));
        // A log of 100 lines ending in a newline splits into 101 pieces, so printing starts at
        // index 61 and shows the last 39 lines and one empty piece. For a shorter log the signed
        // difference is negative and is raised to 0.
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - LogLinesReported); i < lines.size(); ++i)
            std::fprintf(stderr, "%s\n", lines[i].constData());
    }
}

} // namespace xdriver
