// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/display.h"

#include <QImage>

#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace bench {

namespace {

constexpr double ServerStartTimeout = 10.0;
// A window can go away between two requests about it; such errors are
// expected and must not end the benchmark, as Xlib's default handler would.
int ignoreXError(Display *, XErrorEvent *) { return 0; }

// Reads the display number that Xvfb writes to the -displayfd pipe once it
// accepts connections.
std::string readDisplayNumber(int fd, Child &server)
{
    // The server writes digits and a newline, so "99\n" makes this "99", and the constructor turns
    // it into ":99".
    std::string number;
    const double deadline = now() + ServerStartTimeout;
    while (now() < deadline) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n')
                return number;
            number += c;
        } else if (n == 0 || !server.running()) {
            // End of file means that no write end is open any more, so the server has gone. A
            // failed read while the server still runs is tried again until the deadline.
            break;
        }
    }
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
}

} // namespace

// Keeps the Xlib types out of the header. The display stays null until XOpenDisplay succeeds, and
// the constructor can throw with it null, so the destructor checks before closing.
struct VirtualDisplay::Connection {
    Display *display = nullptr;
    ::Window root = 0;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

VirtualDisplay::VirtualDisplay(const std::vector<int> &cpus, const std::string &logFile)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    ChildLaunch launch;
    launch.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    launch.cpus = cpus;
    launch.logFile = logFile;
    // The arguments tell the server to write its number to descriptor 3, so the pipe's write end
    // has to reach it under that number.
    launch.passFd = pipeFds[1];
    m_server = std::make_unique<Child>(launch);
    // The copy held here must go: while it is open, a server that dies early would never give the
    // reader an end of file.
    close(pipeFds[1]);
    try {
        m_name = ":" + readDisplayNumber(pipeFds[0], *m_server);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws. The server is then
        // ended through its unique_ptr member, but the plain descriptor has to be closed by hand.
        close(pipeFds[0]);
        throw;
    }
    close(pipeFds[0]);

    m_x = std::make_unique<Connection>();
    m_x->display = XOpenDisplay(m_name.c_str());
    if (m_x->display == nullptr)
        throw std::runtime_error("cannot connect to the virtual display " + m_name);
    // The handler holds for the whole process, and stands before the first request that can name a
    // vanished window.
    XSetErrorHandler(ignoreXError);
    m_x->root = DefaultRootWindow(m_x->display);
    int event = 0, error = 0, major = 0, minor = 0;
    // Every pointer method below depends on XTest, so a server without it is refused here rather
    // than at the first event.
    if (!XTestQueryExtension(m_x->display, &event, &error, &major, &minor))
        throw std::runtime_error("the virtual display has no XTest extension");
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection closes while its server still runs. Xlib treats a lost server as a fatal I/O
    // error and by default exits the process.
    m_x.reset();
    m_server.reset();
}

std::optional<ScreenPoint> VirtualDisplay::findWindow(const std::string &title)
{
    Display *d = m_x->display;
    ::Window rootReturn = 0, parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are searched. With no window manager to put frames around
    // them, these are the top-level windows themselves.
    if (!XQueryTree(d, m_x->root, &rootReturn, &parent, &children, &count))
        return std::nullopt;
    std::optional<ScreenPoint> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char *name = nullptr;
        // A window without a name, or one that has just gone, is passed over.
        if (!XFetchName(d, children[i], &name) || name == nullptr)
            continue;
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        // The attributes are read only after the call has filled them. Their x and y give the
        // outer corner of the border, so x = 10 with a border of 1 puts the client area at 11.
        if (match && XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
            found =
                ScreenPoint{attributes.x + attributes.border_width, attributes.y + attributes.border_width};
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

QImage VirtualDisplay::grab(int x, int y, int width, int height)
{
    // A rectangle that reaches off the screen is an X error. As that is ignored, it shows up as a
    // null image and becomes an exception.
    XImage *image = XGetImage(m_x->display, m_x->root, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error("XGetImage failed");
    QImage result(width, height, QImage::Format_RGB32);
    // In this layout a pixel has the same bytes as a QRgb on a little-endian machine, so whole
    // rows can be copied.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                        image->blue_mask == 0xff;
    for (int row = 0; row < height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(row));
        if (direct) {
            // Rows in the X image may be padded, so the source advances by bytes_per_line and not
            // by width times 4.
            std::memcpy(line, image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line,
                        static_cast<std::size_t>(width) * sizeof(QRgb));
            // The top byte means nothing in a 24-bit pixel. Setting it makes the pixel opaque:
            // 0x00123456 becomes 0xff123456.
            for (int column = 0; column < width; ++column)
                line[column] |= 0xff000000u;
        } else {
            for (int column = 0; column < width; ++column) {
                // XGetPixel takes care of byte order and pixel size. With red at bit 16 and green
                // at bit 8, 0x123456 gives 0x12, 0x34 and 0x56.
                const unsigned long p = XGetPixel(image, column, row);
                line[column] = qRgb(static_cast<int>((p & image->red_mask) >> 16),
                                    static_cast<int>((p & image->green_mask) >> 8),
                                    static_cast<int>(p & image->blue_mask));
            }
        }
    }
    XDestroyImage(image);
    return result;
}

QRgb VirtualDisplay::pixel(ScreenPoint at) { return grab(at.x, at.y, 1, 1).pixel(0, 0); }

void VirtualDisplay::movePointer(ScreenPoint to)
{
    XTestFakeMotionEvent(m_x->display, DefaultScreen(m_x->display), to.x, to.y, CurrentTime);
    // Waits until the server has handled the motion, whereas the button methods only flush and
    // return without a round trip.
    XSync(m_x->display, False);
}

void VirtualDisplay::pressButton()
{
    XTestFakeButtonEvent(m_x->display, Button1, True, CurrentTime);
    XFlush(m_x->display);
}

void VirtualDisplay::releaseButton()
{
    XTestFakeButtonEvent(m_x->display, Button1, False, CurrentTime);
    XFlush(m_x->display);
}

void VirtualDisplay::click(ScreenPoint at)
{
    // A button event carries no position and happens wherever the pointer is, so the motion has to
    // come first.
    movePointer(at);
    pressButton();
    releaseButton();
    XSync(m_x->display, False);
}

} // namespace bench
