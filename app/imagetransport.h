// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the window's pixels reach the X server.
//
// By default Qt shares each window's image with the server through shared
// memory, and before it repaints any part of the image that it has shown
// since its last wait, it waits for a round trip to the server, so that the
// server is not still reading what is about to be painted over. A walk
// repaints the step counter and the swatch at every step, so every step
// would wait for the server, which wakes the program two more times a step.
// Sent over the connection instead, a repaint goes to a pixmap of the
// server's and is copied from there to the window, and nothing waits; the
// pixels are the same.
//
// Qt (6.4 and 6.8 alike) takes the choice from QT_XCB_NO_MITSHM when the
// application connects to the display, once, and switches shared memory off
// when the variable is set at all, whatever its value. Where the user has
// set it, the program leaves it as it is.
#pragma once

namespace mandel {

class ImageTransport
{
public:
    // Switches shared-memory images off for the application made next,
    // unless the user has set QT_XCB_NO_MITSHM.
    ImageTransport();
    ~ImageTransport() { restoreEnvironment(); }
    ImageTransport(const ImageTransport &) = delete;
    ImageTransport &operator=(const ImageTransport &) = delete;

    // Once the application has connected: the environment as the user gave
    // it, so that what the program starts (the browser for the link)
    // inherits the user's choice, not the program's. Call it where no other
    // thread can be reading the environment.
    void restoreEnvironment();

private:
    bool m_chosenHere = false;
};

} // namespace mandel
