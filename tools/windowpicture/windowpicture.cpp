// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// window-picture PID FILE: waits for a window of process PID to be shown on
// the X display named by DISPLAY, lets it paint, and writes its picture to
// FILE as PNG. The window is told by _NET_WM_PID, which Qt sets on every
// top-level window, so no title or class needs to be guessed. Ends with
// status 0 once the picture is written; 1, with one line, when the process
// ends first, no window shows within the wait, or the display's pixels are
// of a kind this helper does not read.

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The program's window shows within a few seconds on any machine that runs
// it; a slow emulated one is given far more.
constexpr auto WaitForWindow = 30s;
// Between being shown and the first paint landing on the screen.
constexpr auto PaintSettle = 500ms;
constexpr auto Poll = 100ms;

// A window may go between being listed and being asked about; Xlib's own
// handler would end this helper on that error.
int ignoreError(Display * /*display*/, XErrorEvent * /*error*/) { return 0; }

bool processAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

long windowPid(Display *display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1) {
        // Xlib hands 32-bit properties over as longs.
        pid = *reinterpret_cast<long *>(data);
    }
    if (data != nullptr)
        XFree(data);
    return pid;
}

// A viewable top-level window of the process, or None.
Window shownWindow(Display *display, long pid, Atom pidAtom)
{
    Window rootReturn = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count) == 0)
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && windowPid(display, children[i], pidAtom) == pid)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The window's pixels, for the 24-bit true-colour visuals that X servers and
// Xvfb give; a null image for any other kind.
QImage picture(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    QImage result;
    if (image->red_mask == 0xff0000 && image->green_mask == 0x00ff00 && image->blue_mask == 0x0000ff) {
        result = QImage(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
            for (int x = 0; x < attributes.width; ++x)
                line[x] = 0xff000000U | static_cast<QRgb>(XGetPixel(image, x, y) & 0xffffffUL);
        }
    }
    XDestroyImage(image);
    return result;
}

int fail(const char *what)
{
    std::fprintf(stderr, "window-picture: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    bool isNumber = false;
    const long pid = argc == 3 ? QString::fromLocal8Bit(argv[1]).toLong(&isNumber) : 0;
    if (!isNumber || pid <= 0)
        return fail("usage: window-picture PID FILE");
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the display that DISPLAY names");
    XSetErrorHandler(ignoreError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    Window window = None;
    const auto deadline = std::chrono::steady_clock::now() + WaitForWindow;
    while (window == None) {
        if (!processAlive(pid))
            return fail("the program ended before its window showed");
        if (std::chrono::steady_clock::now() >= deadline)
            return fail("no window of the program showed");
        std::this_thread::sleep_for(Poll);
        window = shownWindow(display, pid, pidAtom);
    }
    std::this_thread::sleep_for(PaintSettle);

    const QImage image = picture(display, window);
    XCloseDisplay(display);
    if (image.isNull())
        return fail("the window's pixels could not be read");
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return fail("the picture could not be written");
    return 0;
}
