// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A virtual X display of the benchmark's own: an Xvfb server on a display
// number that the server picks itself (-displayfd), and one client connection
// that reads the screen and sends pointer events through the XTest extension.
//
// There is no window manager, so a top-level window's X window is its client
// area and screen positions are window positions plus the window's origin.
#pragma once

#include "bench/process.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

class VirtualDisplay
{
public:
    // The server runs on `cpus` (empty: unrestricted) and logs to `logFile`.
    VirtualDisplay(const std::vector<int> &cpus, const std::string &logFile);
    ~VirtualDisplay();

    const std::string &name() const { return m_name; } // ":N"

    // The client-area origin of the viewable top-level window with this
    // title, if there is one.
    std::optional<ScreenPoint> findWindow(const std::string &title);

    // The screen pixels of a rectangle, as opaque RGB32.
    QImage grab(int x, int y, int width, int height);
    QRgb pixel(ScreenPoint at);

    void movePointer(ScreenPoint to);
    void pressButton(); // button 1, sent at once
    void releaseButton();
    void click(ScreenPoint at);

private:
    struct Connection;
    std::unique_ptr<Child> m_server;
    std::unique_ptr<Connection> m_x;
    std::string m_name;
};

} // namespace bench
