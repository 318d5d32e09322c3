// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of the program under test on the desktop: started as a user would
// start it, found among the managed windows by its process id, driven in its
// own client coordinates and ended by a close request.
//
// The launcher gives the program's path in E2E_PROGRAM and a folder for the
// run's files in E2E_SESSION; every process id started here is written to
// E2E_SESSION/pids so that the launcher can end what a failed test left.
#pragma once

#include "desktop.h"

#include <QProcess>
#include <QStringList>

#include <memory>

namespace e2e {

// How long a closed program may take to end before it counts as hung.
inline constexpr double ExitTimeout = 10.0;

struct ExitResult {
    bool ended = false;   // the process ended within the time allowed
    bool crashed = false; // ended by a signal
    int status = -1;      // its exit status when it ended normally
    double seconds = 0.0; // from the call until it ended
};

class ProgramRun
{
public:
    explicit ProgramRun(Desktop &desktop);
    ~ProgramRun(); // ends a program that is still running
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Starts the program with `environment` ("NAME=value") added to the
    // test's own and waits until its window is managed and viewable.
    bool start(const QStringList &environment = {}, double timeout = 30.0);
    QString problem() const { return m_problem; }

    XWindow window() const { return m_window; }
    qint64 pid() const;
    bool isRunning() const;

    // The client area on the screen, in root coordinates.
    QRect clientRect();
    // What the screen shows of the client area; `area` in client pixels.
    QImage grab(const QRect &area);
    QImage grabClient();
    QRgb pixel(QPoint at);

    // The pointer and buttons, at client pixel positions.
    void moveTo(QPoint at);
    void press(QPoint at, int button = 1);
    void release(int button = 1);
    void click(QPoint at, int button = 1);

    // Asks the program to close as the window manager would and waits for
    // the process to end.
    ExitResult close(double timeout);
    ExitResult waitForExit(double timeout);
    // What the program wrote to its standard error so far.
    QByteArray errorOutput() const;
    // Saves what the client area shows now as E2E_OUTPUT/failed-DRIVER-NAME.png,
    // for a failure to be looked at; returns the file's path.
    QString saveScreenshot(const QString &name);

private:
    Desktop &m_desktop;
    std::unique_ptr<QProcess> m_process;
    XWindow m_window = 0;
    QString m_problem;
    QString m_errorFile;
};

// The folder for files of this run (E2E_SESSION, or a temporary folder).
QString sessionFolder();

// The addresses that the stand-in URL opener (its record is E2E_OPENED) was
// asked to open, in order.
QStringList openedAddresses();

// Ends a test's program the way every test ends it: a screenshot when the
// test failed, then a close request, after which the program must end with
// status 0, not crash, and have printed nothing. Reports through QtTest.
void endProgram(Desktop &desktop, std::unique_ptr<ProgramRun> &program);

} // namespace e2e
