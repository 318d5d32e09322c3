// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of a program on the driver's compositor (the Wayland kind of
// xdriver/sessionrun.h): its window found by its process id, seen and driven
// in the screen pixels of its client area (at scale 2 twice as many as its
// own).
#pragma once

#include "xdriver/sessionrun.h"

#include <QImage>
#include <QRect>
#include <QStringList>

namespace wldriver {

class Compositor;

class WaylandRun : public xdriver::SessionRun
{
public:
    WaylandRun(Compositor &compositor, const QString &program);

    bool findWindow() override;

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

private:
    void askToClose() override;

    Compositor &m_compositor;
};

} // namespace wldriver
