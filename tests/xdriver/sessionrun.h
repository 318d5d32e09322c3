// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of a program on one of the drivers' desktops (desktopsession.h), what
// the X11 (ProgramRun) and Wayland (wldriver::WaylandRun) kinds share:
// started as a user would start it, with the desktop's environment and its
// output in the desktop's log, its window waited for, and ended by a close
// request as the desktop sends one. Each kind finds the window and drives it
// in its own way.
#pragma once

#include "process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace xdriver {

class DesktopSession;

class SessionRun
{
public:
    virtual ~SessionRun(); // ends a program that is still running
    SessionRun(const SessionRun &) = delete;
    SessionRun &operator=(const SessionRun &) = delete;

    // Starts the program with `environment` ("NAME=value") added to the
    // desktop's, on `cpus` (empty: unrestricted); returns at once.
    bool launch(const QStringList &environment = {}, const std::vector<int> &cpus = {});
    // One look for the program's shown window; true once it has been found.
    virtual bool findWindow() = 0;
    // Waits until the window is shown, or the program ends, or `timeout`.
    bool waitForWindow(double timeout);
    // Both of the above.
    bool start(const QStringList &environment = {}, double timeout = 30.0);
    QString problem() const { return m_problem; }

    qint64 pid() const;
    // The clock just before the program was started.
    double startedAt() const;
    bool isRunning();

    // Asks the program to close as the desktop would and waits for the
    // process to end.
    ExitResult close(double timeout);
    ExitResult waitForExit(double timeout);
    // SIGTERM, then SIGKILL after `grace` seconds.
    void stop(double grace = 2.0);
    // What the program wrote to its standard output and error so far.
    QByteArray printed() const;

protected:
    // `pollMs`: how often waitForWindow looks.
    SessionRun(DesktopSession &session, const QString &program, const QStringList &arguments, int pollMs);
    // Sends the desktop's close request to the program's window.
    virtual void askToClose() = 0;
    // Forgets the window of an earlier launch.
    virtual void forgetWindow() {}

    QString m_problem;

private:
    DesktopSession &m_session;
    QString m_program;
    QStringList m_arguments;
    int m_pollMs;
    std::unique_ptr<Process> m_process;
    qint64 m_logStart = 0;
};

} // namespace xdriver
