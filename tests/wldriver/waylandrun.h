// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of a program on the driver's compositor: started as a user would
// start it on a Wayland desktop, its window found by its process id, seen
// and driven in the screen pixels of its client area (at scale 2 twice as
// many as its own), and ended by a close request.
#pragma once

#include "xdriver/process.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <memory>

namespace wldriver {

class Compositor;

class WaylandRun
{
public:
    WaylandRun(Compositor &compositor, const QString &program);
    ~WaylandRun();
    WaylandRun(const WaylandRun &) = delete;
    WaylandRun &operator=(const WaylandRun &) = delete;

    // Starts the program with `environment` ("NAME=value") added to the
    // desktop's and waits until its window is shown, or the program ends,
    // or `timeout` seconds have passed.
    bool start(const QStringList &environment = {}, double timeout = 30.0);
    QString problem() const { return m_problem; }
    qint64 pid() const;
    bool isRunning();

    // The client area in the layout's pixels, and on the screen.
    QRect clientRect();
    QRect clientOnScreen();
    // What the screen shows of `area` (screen pixels of the client area).
    QImage grab(const QRect &area);
    QImage grabClient();

    // The pointer, at screen pixels of the client area, and the first button.
    void moveTo(QPoint at);
    void press(QPoint at);
    void release();
    void click(QPoint at);

    // Asks the program to close as the desktop would and waits for it to end.
    xdriver::ExitResult close(double timeout);
    QByteArray printed() const;

private:
    Compositor &m_compositor;
    QString m_program;
    std::unique_ptr<xdriver::Process> m_process;
    QString m_log;
    qint64 m_logStart = 0;
    QString m_problem;
};

} // namespace wldriver
