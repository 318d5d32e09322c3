// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A desktop of the driver's own: an Xvfb server on a display number that the
// server picks itself (-displayfd), optionally a window manager (openbox,
// or blackbox),
// a connection to it (desktop()), and a folder with what the programs
// started on it need: a home, a private runtime directory, their logs, and,
// first on their PATH, a stand-in for the desktop's URL opener (xdg-open)
// that records what it is asked to open.
//
// Everything started here is ended, and the folder removed, when the
// object goes, whether the driver's checks passed or not.
#pragma once

#include "desktop.h"
#include "process.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace xdriver {

// openbox frames every window alike whatever it asks (LXDE and LXQt use it);
// blackbox leaves out the buttons that a window's Motif hints leave out.
enum class WindowManager { Openbox, Blackbox };

struct DisplayOptions {
    QSize screen{1600, 1200};
    int dpi = 96; // 0: the server's own choice
    bool windowManager = true;
    WindowManager manager = WindowManager::Openbox;
    std::vector<int> cpus; // of the server and the window manager; empty: unrestricted
};

class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts the server and, if asked, the window manager, and waits until
    // both are ready.
    bool start(const DisplayOptions &options = {});
    QString problem() const { return m_problem; }

    QString name() const { return m_name; } // ":N"
    Desktop &desktop() { return m_desktop; }

    // The environment of a program on this desktop: ours without anything
    // that names another display, desktop session or scale, so that the
    // toolkit hands web addresses to xdg-open and to nothing else.
    QProcessEnvironment programEnvironment() const;
    // Where the standard output and error of `program` go, appended run
    // after run.
    QString logFile(const QString &program) const;

    // What the stand-in URL opener was asked to open, one request a line
    // (its arguments joined by tabs), in order; and a way to start afresh.
    QStringList openedAddresses() const;
    // For each request, where the opener's standard input, output and error
    // led, separated by tabs.
    QStringList openerStreams() const;
    void forgetOpened();

    // Makes the destructor print the last lines of every log, for a failure
    // to be looked into.
    void reportLogsAtEnd() { m_reportLogs = true; }

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QStringList recordedLines(const QString &name) const;
    void printLogs() const;

    QTemporaryDir m_folder;
    Desktop m_desktop;
    std::unique_ptr<Process> m_server;
    std::unique_ptr<Process> m_windowManager;
    QString m_name;
    QString m_problem;
    bool m_reportLogs = false;
};

} // namespace xdriver
