// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waylandrun.h"

#include "compositor.h"
#include "xdriver/clock.h"

#include <cmath>

namespace wldriver {

namespace {

constexpr int WindowPollMs = 20;
// How long a close request is offered again while the compositor refuses it.
constexpr double CloseDeliverySeconds = 5.0;

} // namespace

WaylandRun::WaylandRun(Compositor &compositor, const QString &program)
    : SessionRun(compositor, program, {}, WindowPollMs), m_compositor(compositor)
{}

bool WaylandRun::findWindow() { return isRunning() && m_compositor.clientRectOf(pid()).has_value(); }

// An empty rectangle stands for no shown window, and clientOnScreen() and grab() pass the
// emptiness on.
QRect WaylandRun::clientRect() { return m_compositor.clientRectOf(pid()).value_or(QRect()); }

// The compositor puts a surface's edges on the screen pixels nearest to
// them.
QRect WaylandRun::clientOnScreen()
{
    // Both edges are rounded, not the width, so the size depends on the position. At scale 1.5 a
    // client 101 wide at x = 11 spans 17 to 167 (16.5 and 168 rounded, less 1 for QRect's
    // inclusive right edge), 151 pixels; at x = 10 it spans 15 to 166, 152 pixels.
    const QRect client = clientRect();
    const double scale = m_compositor.scale();
    const auto onScreen = [scale](int logical) { return int(std::round(logical * scale)); };
    return QRect(
        QPoint(onScreen(client.left()), onScreen(client.top())),
        QPoint(onScreen(client.left() + client.width()) - 1, onScreen(client.top() + client.height()) - 1));
}

QImage WaylandRun::grab(const QRect &area)
{
    const QRect client = clientOnScreen();
    if (client.isEmpty())
        return {};
    // The area is moved from client to screen coordinates, then clipped, so the image can be
    // smaller than asked for.
    return m_compositor.grab(area.translated(client.topLeft()) & client);
}

QImage WaylandRun::grabClient() { return grab(QRect(QPoint(0, 0), clientOnScreen().size())); }

void WaylandRun::moveTo(QPoint at) { m_compositor.movePointer(clientOnScreen().topLeft() + at); }

void WaylandRun::press(QPoint at)
{
    // The move comes first because a button event carries no position: it acts where the pointer
    // is.
    moveTo(at);
    m_compositor.setButton(true);
}

void WaylandRun::release() { m_compositor.setButton(false); }

void WaylandRun::click(QPoint at)
{
    press(at);
    release();
}

// sway refuses a command that it cannot carry out at once (on a busy
// machine, a window that it has not yet taken in): the request is offered
// again until it is taken. A request that sway took is never repeated, so a
// program that ignored one would still be seen to.
void WaylandRun::askToClose()
{
    xdriver::waitUntil([this] { return m_compositor.askToClose(pid()); }, CloseDeliverySeconds, 50);
}

} // namespace wldriver
