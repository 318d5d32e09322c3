// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of a program on a virtual display (the X11 kind of sessionrun.h),
// the program under test or the benchmark's reference window: found among
// the shown windows by its process id and driven in its own client
// coordinates.
#pragma once

#include "desktop.h"
#include "process.h"
#include "sessionrun.h"

#include <QStringList>

#include <vector>

namespace xdriver {

class VirtualDisplay;

class ProgramRun : public SessionRun
{
public:
    ProgramRun(VirtualDisplay &display, const QString &program, const QStringList &arguments = {});

    bool findWindow() override;

    Desktop &desktop() { return m_desktop; }
    XWindow window() const { return m_window; }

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

private:
    void askToClose() override;
    void forgetWindow() override { m_window = 0; }

    Desktop &m_desktop;
    XWindow m_window = 0;
};

} // namespace xdriver
