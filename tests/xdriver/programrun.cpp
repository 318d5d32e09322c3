// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programrun.h"

#include "virtualdisplay.h"

namespace xdriver {

namespace {

// Finds the window of the launched process and turns client pixel positions into root coordinates
// for pointer input and screen grabs. findWindow has to succeed first, since positions are worked
// out from the window id it stores. Each call asks for the window's place anew, so a window that
// has moved between calls is still hit.
constexpr int WindowPollMs = 10;
// Waiting for the server now and then keeps the requests from piling up.
constexpr int ClicksBetweenSyncs = 100;

} // namespace

ProgramRun::ProgramRun(VirtualDisplay &display, const QString &program, const QStringList &arguments)
    : SessionRun(display, program, arguments, WindowPollMs), m_desktop(display.desktop())
{}

bool ProgramRun::findWindow()
{
    // pid() is 0 before a launch, when there is nothing to search for. A window once found is kept
    // until forgetWindow clears it.
    if (!m_window && pid() != 0)
        m_window = m_desktop.windowOf(pid()).value_or(0);
    return m_window != 0;
}

QRect ProgramRun::clientRect() { return m_desktop.rootRect(m_window).value_or(QRect()); }

QImage ProgramRun::grab(const QRect &area)
{
    const QRect client = clientRect();
    if (client.isNull())
        return {};
    // Clipped to the client: in a 100x100 client, a 20x20 area at (90, 90) leaves 10x10.
    return m_desktop.grab(area.translated(client.topLeft()) & client);
}

QImage ProgramRun::grabClient() { return grab(QRect(QPoint(0, 0), clientRect().size())); }

QRgb ProgramRun::pixel(QPoint at)
{
    const QImage one = grab(QRect(at, QSize(1, 1)));
    return one.isNull() ? 0 : one.pixel(0, 0);
}

void ProgramRun::moveTo(QPoint at) { m_desktop.movePointer(clientRect().topLeft() + at); }

void ProgramRun::press(QPoint at, int button)
{
    moveTo(at);
    m_desktop.setButton(button, true);
    m_desktop.sync();
}

void ProgramRun::release(int button)
{
    m_desktop.setButton(button, false);
    m_desktop.sync();
}

void ProgramRun::click(QPoint at, int button)
{
    press(at, button);
    release(button);
}

void ProgramRun::clickRepeatedly(const std::vector<QPoint> &points, int clicks)
{
    if (points.empty())
        return;
    // Read once for the whole run, so a window that moves meanwhile is clicked at its old place.
    const QPoint origin = clientRect().topLeft();
    for (int i = 0; i < clicks; ++i) {
        // With three points, i = 3 gives 3 % 3 = 0, the first point again.
        m_desktop.movePointer(origin + points[static_cast<std::size_t>(i) % points.size()]);
        m_desktop.setButton(1, true);
        m_desktop.setButton(1, false);
        if (i % ClicksBetweenSyncs == ClicksBetweenSyncs - 1)
            m_desktop.sync();
    }
    m_desktop.sync();
}

void ProgramRun::askToClose() { m_desktop.askToClose(m_window); }

} // namespace xdriver
