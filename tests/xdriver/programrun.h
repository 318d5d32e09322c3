// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of a program on a virtual display, the program under test or the
// benchmark's reference window: started as a user would start it, found
// among the shown windows by its process id, driven in its own client
// coordinates and ended by a close request.
#pragma once

#include "desktop.h"
#include "process.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace xdriver {

class VirtualDisplay;

class ProgramRun
{
public:
    ProgramRun(VirtualDisplay &display, const QString &program, const QStringList &arguments = {});
    ~ProgramRun(); // ends a program that is still running
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Starts the program with `environment` ("NAME=value") added to the
    // display's, on `cpus` (empty: unrestricted); returns at once.
    bool launch(const QStringList &environment = {}, const std::vector<int> &cpus = {});
    // One look for the program's shown window; true once it has been found.
    bool findWindow();
    // Waits until the window is shown, or the program ends, or `timeout`.
    bool waitForWindow(double timeout);
    // Both of the above.
    bool start(const QStringList &environment = {}, double timeout = 30.0);
    QString problem() const { return m_problem; }

    Desktop &desktop() { return m_desktop; }
    XWindow window() const { return m_window; }
    qint64 pid() const;
    // The clock just before the program was started.
    double startedAt() const;
    bool isRunning();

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
    // `clicks` clicks of the first button, sent as fast as XTest takes them,
    // on `points` in turn.
    void clickRepeatedly(const std::vector<QPoint> &points, int clicks);

    // Asks the program to close as the window manager would and waits for
    // the process to end.
    ExitResult close(double timeout);
    ExitResult waitForExit(double timeout);
    // SIGTERM, then SIGKILL after `grace` seconds.
    void stop(double grace = 2.0);
    // What the program wrote to its standard output and error so far.
    QByteArray printed() const;

private:
    VirtualDisplay &m_display;
    Desktop &m_desktop;
    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<Process> m_process;
    qint64 m_logStart = 0;
    XWindow m_window = 0;
    QString m_problem;
};

} // namespace xdriver
