// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop.h"

#include "clock.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xdriver {

namespace {

// Requests about windows that vanish or are not viewable fail with an X
// error; the tests look at the result instead of having Xlib end them.
int lastError = 0;
// Xlib calls this while it reads from the connection, for the whole process. Functions that look
// at lastError set it to 0 just before their own request, so that an older failure is not taken
// for theirs.
int recordError(Display *, XErrorEvent *event)
{
    lastError = event->error_code;
    return 0;
}

constexpr long PingAnswerMask = StructureNotifyMask;
constexpr long SourcePager = 2; // _NET_ACTIVE_WINDOW from a pager: always obeyed

} // namespace

// The display is null while the desktop is closed. Apart from open(), close() and isOpen(), the
// methods use it unchecked and so need a successful open().
struct Desktop::Impl {
    Display *display = nullptr;
    Window root = 0;
    int screen = 0;
    unsigned long pingSerial = 0;

    // False makes the server create an atom that does not exist yet, so a name can be used before
    // another client has introduced it.
    Atom atom(const char *name) const { return XInternAtom(display, name, False); }

    // The message goes to `target` and names `about` as the window it concerns. With an empty mask
    // the server delivers it to the client that created the target; sent to the root with the
    // substructure masks, it reaches the window manager. At most five values fit into a message of
    // format 32, and those not given stay 0.
    void clientMessage(Window target, Window about, Atom type, long mask, std::initializer_list<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = about;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        XSendEvent(display, target, False, mask, &event);
        XFlush(display);
    }
};

Desktop::Desktop() : d(std::make_unique<Impl>()) {}

Desktop::~Desktop() { close(); }

// An earlier connection is closed first, so this can also switch displays. After a failure the
// desktop is closed again. XTest is required because pointer, button and key input go through it.
bool Desktop::open(const QString &name)
{
    close();
    XSetErrorHandler(recordError);
    d->display = XOpenDisplay(name.toLocal8Bit().constData());
    if (!d->display)
        return false;
    d->screen = DefaultScreen(d->display);
    d->root = RootWindow(d->display, d->screen);
    XSelectInput(d->display, d->root, PingAnswerMask);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d->display, &event, &error, &major, &minor)) {
        close();
        return false;
    }
    return true;
}

void Desktop::close()
{
    if (d->display)
        XCloseDisplay(d->display);
    // Nulling the pointer makes a second close(), such as the destructor's, do nothing.
    d->display = nullptr;
}

bool Desktop::isOpen() const { return d->display != nullptr; }

QSize Desktop::screenSize() const
{
    return {DisplayWidth(d->display, d->screen), DisplayHeight(d->display, d->screen)};
}

bool Desktop::waitForWindowManager(double timeout)
{
    return waitUntil([this] { return hasWindowManager(); }, timeout, 20);
}

bool Desktop::hasWindowManager() { return cardinal(d->root, "_NET_SUPPORTING_WM_CHECK").has_value(); }

// The list is the one the window manager keeps on the root. If the property is missing or has
// another type, the count is 0 and the result empty. The length 1024 is in 32-bit units, so it
// allows for as many windows.
std::vector<XWindow> Desktop::managedWindows()
{
    std::vector<XWindow> windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d->display, d->root, d->atom("_NET_CLIENT_LIST"), 0, 1024, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands out values of format 32 as longs, which take eight bytes on 64-bit Linux, so
        // the array must not be read as 32-bit integers.
        const auto *ids = reinterpret_cast<const unsigned long *>(data);
        windows.assign(ids, ids + count);
    }
    if (data)
        XFree(data);
    return windows;
}

// A window manager usually puts windows into frames, so the root's children would then be frames;
// its own list names the clients instead. Without one, program windows are direct children of the
// root. The first match in the list's order is returned.
std::optional<XWindow> Desktop::windowOf(qint64 pid)
{
    const bool managed = hasWindowManager();
    std::vector<XWindow> candidates;
    if (managed) {
        candidates = managedWindows();
    } else {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d->display, d->root, &root, &parent, &children, &count) && children)
            candidates.assign(children, children + count);
        if (children)
            XFree(children);
    }
    for (const XWindow w : candidates) {
        const auto windowPid = cardinal(w, "_NET_WM_PID");
        // State 1 is NormalState, so an iconified window does not count. WM_STATE is written by
        // the window manager, and without one it cannot be asked for.
        if (windowPid && static_cast<qint64>(*windowPid) == pid && isViewable(w) &&
            (!managed || wmState(w) == 1))
            return w;
    }
    return std::nullopt;
}

// The type is left open, so this reads window ids as well as numbers; hasWindowManager() relies on
// that. The first 32-bit value is returned, and nothing if the property is absent, is empty or has
// another format.
std::optional<unsigned long> Desktop::cardinal(XWindow window, const char *property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(d->display, window, d->atom(property), 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<const unsigned long *>(data);
    if (data)
        XFree(data);
    return value;
}

// The bytes come undecoded, for the caller to interpret. The limit of 4096 is in 32-bit units:
// text beyond 16384 bytes is cut off. An absent property and an empty one both give an empty
// array.
static QByteArray rawText(Display *display, XWindow window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray text;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        text = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    return text;
}

QString Desktop::utf8Text(XWindow window, const char *property)
{
    return QString::fromUtf8(rawText(d->display, window, d->atom(property)));
}

QString Desktop::latin1Text(XWindow window, const char *property)
{
    return QString::fromLatin1(rawText(d->display, window, d->atom(property)));
}

bool Desktop::isViewable(XWindow window)
{
    XWindowAttributes attributes{};
    lastError = 0;
    // IsViewable means that the ancestors are mapped too, so a mapped client inside an unmapped
    // frame does not pass.
    return XGetWindowAttributes(d->display, window, &attributes) && lastError == 0 &&
           attributes.map_state == IsViewable;
}

// The property's type has the same name as the property itself. Its first value is the state, 1
// for normal and 3 for iconic; 0, which is also the withdrawn state, is returned when there is
// none.
int Desktop::wmState(XWindow window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int state = 0;
    const Atom wmState = d->atom("WM_STATE");
    if (XGetWindowProperty(d->display, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success &&
        data && count >= 1)
        state = static_cast<int>(*reinterpret_cast<const long *>(data));
    if (data)
        XFree(data);
    return state;
}

std::optional<QRect> Desktop::rootRect(XWindow window)
{
    XWindowAttributes attributes{};
    lastError = 0;
    if (!XGetWindowAttributes(d->display, window, &attributes) || lastError)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated instead. A client at (4, 24) inside a borderless frame at (100, 50)
    // gives (104, 74).
    if (!XTranslateCoordinates(d->display, window, d->root, 0, 0, &x, &y, &child) || lastError)
        return std::nullopt;
    return QRect(x, y, attributes.width, attributes.height);
}

// This climbs from parent to parent until the next one is the root. A window without a frame is
// its own result, and so is one whose tree cannot be queried on the way.
XWindow Desktop::frameOf(XWindow window)
{
    Window current = window;
    for (;;) {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d->display, current, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
}

// Buttons are recognised by shape, as X has no notion of them: visible square windows of 8 to 48
// pixels that lie wholly above the client area. The walk covers the frame's tree, and the result
// runs from left to right.
std::vector<QRect> Desktop::frameButtons(XWindow window)
{
    constexpr int SmallestButton = 8;
    constexpr int LargestButton = 48;
    std::vector<QRect> buttons;
    const auto client = rootRect(window);
    if (!client)
        return buttons;
    std::vector<Window> pending{frameOf(window)};
    while (!pending.empty()) {
        const Window current = pending.back();
        pending.pop_back();
        // The client's subtree is not entered, so widgets of the program itself are not taken for
        // buttons. If the window has no frame, the walk ends here with an empty list.
        if (current == window)
            continue;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d->display, current, &root, &parent, &children, &count) && children)
            pending.insert(pending.end(), children, children + count);
        if (children)
            XFree(children);
        const auto area = rootRect(current);
        // QRect's bottom is the last row inside: with the client at y = 24, a button 16 high at y
        // = 4 ends at row 19 and counts.
        if (area && isViewable(current) && area->width() == area->height() &&
            area->width() >= SmallestButton && area->width() <= LargestButton &&
            area->bottom() < client->top())
            buttons.push_back(*area);
    }
    std::sort(buttons.begin(), buttons.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    return buttons;
}

QStringList Desktop::allowedActions(XWindow window)
{
    QStringList names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d->display, window, d->atom("_NET_WM_ALLOWED_ACTIONS"), 0, 1024, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (char *name = XGetAtomName(d->display, atoms[i])) {
                names << QString::fromLatin1(name);
                XFree(name);
            }
    }
    if (data)
        XFree(data);
    return names;
}

std::optional<QSize> Desktop::minimumSize(XWindow window)
{
    XSizeHints hints{};
    long supplied = 0;
    // The minimum fields mean something only if the window set the PMinSize flag.
    if (!XGetWMNormalHints(d->display, window, &hints, &supplied) || !(hints.flags & PMinSize))
        return std::nullopt;
    return QSize(hints.min_width, hints.min_height);
}

// The sync makes the server apply the selection before this returns, so a resize requested
// afterwards is recorded. Selecting replaces this connection's earlier mask for the window.
void Desktop::watchSizes(XWindow window)
{
    XSelectInput(d->display, window, StructureNotifyMask);
    XSync(d->display, False);
}

// The sync first brings in what the server has already sent. Taking the events empties the queue
// of them, so a call returns the sizes since the one before, oldest first. Moves can be reported
// by the same event, so a size may repeat.
std::vector<QSize> Desktop::sizesGiven(XWindow window)
{
    XSync(d->display, False);
    std::vector<QSize> sizes;
    XEvent event{};
    while (XCheckTypedWindowEvent(d->display, window, ConfigureNotify, &event))
        sizes.emplace_back(event.xconfigure.width, event.xconfigure.height);
    return sizes;
}

QImage Desktop::grab(const QRect &rootRect)
{
    // XGetImage fails for an area that leaves the screen, so the rectangle is clipped first. A
    // request for 100x50 at (-10, 0) gives an image of 90x50 that starts at the screen's edge.
    const QRect visible = rootRect & QRect(QPoint(0, 0), screenSize());
    if (visible.isEmpty())
        return {};
    lastError = 0;
    XImage *shot =
        XGetImage(d->display, d->root, visible.x(), visible.y(), static_cast<unsigned>(visible.width()),
                  static_cast<unsigned>(visible.height()), AllPlanes, ZPixmap);
    if (!shot)
        return {};
    QImage image(visible.size(), QImage::Format_RGB32);
    // If the server's pixels already have the layout of Format_RGB32, rows are copied without a
    // call per pixel. The top byte is padding in X and is set to 0xff.
    const bool direct = shot->bits_per_pixel == 32 && shot->red_mask == 0xff0000 &&
                        shot->green_mask == 0xff00 && shot->blue_mask == 0xff && shot->byte_order == LSBFirst;
    for (int y = 0; y < visible.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (direct) {
            const auto *source = reinterpret_cast<const quint32 *>(shot->data + y * shot->bytes_per_line);
            for (int x = 0; x < visible.width(); ++x)
                line[x] = 0xff000000u | (source[x] & 0xffffffu);
            continue;
        }
        for (int x = 0; x < visible.width(); ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            // The mask is shifted down until its lowest set bit is at position 0, and the pixel by
            // the same amount: mask 0xff0000 gives shift 16, so pixel 0x123456 yields 0x12.
            const auto channel = [p](unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    ++shift;
                }
                return static_cast<int>((p >> shift) & mask);
            };
            line[x] = qRgb(channel(shot->red_mask), channel(shot->green_mask), channel(shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

void Desktop::movePointer(QPoint rootPosition)
{
    // XTest's last argument is a delay in milliseconds, not a time; CurrentTime is 0, so the event
    // happens at once.
    XTestFakeMotionEvent(d->display, d->screen, rootPosition.x(), rootPosition.y(), CurrentTime);
    XFlush(d->display);
}

void Desktop::setButton(int button, bool down)
{
    XTestFakeButtonEvent(d->display, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(d->display);
}

// An unknown name, or a key the keyboard lacks, has key code 0 and is ignored. No modifiers are
// added: a caller who wants Shift presses it separately.
void Desktop::setKey(const char *keysymName, bool down)
{
    const KeyCode code = XKeysymToKeycode(d->display, XStringToKeysym(keysymName));
    if (code == 0)
        return;
    XTestFakeKeyEvent(d->display, code, down ? True : False, CurrentTime);
    XFlush(d->display);
}

// What is held is asked of the server rather than remembered here, so the cleanup does not depend
// on which calls went before.
void Desktop::releaseAll()
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(d->display, d->root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    const unsigned int buttonMasks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    for (unsigned int b = 0; b < std::size(buttonMasks); ++b)
        if (mask & buttonMasks[b])
            XTestFakeButtonEvent(d->display, b + 1, False, CurrentTime);
    char keys[32] = {};
    XQueryKeymap(d->display, keys);
    // The key map has one bit per key code, and X key codes start at 8. Code 38 is bit 6 of byte
    // 4.
    for (int code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            XTestFakeKeyEvent(d->display, static_cast<unsigned>(code), False, CurrentTime);
    XSync(d->display, False);
}

void Desktop::sync() { XSync(d->display, False); }

// This speaks to the program directly and so works without a window manager. The program decides
// whether to close.
void Desktop::askToClose(XWindow window)
{
    d->clientMessage(window, window, d->atom("WM_PROTOCOLS"), NoEventMask,
                     {static_cast<long>(d->atom("WM_DELETE_WINDOW")), CurrentTime});
}

void Desktop::askWindowManagerToClose(XWindow window)
{
    d->clientMessage(d->root, window, d->atom("_NET_CLOSE_WINDOW"),
                     SubstructureRedirectMask | SubstructureNotifyMask, {CurrentTime, SourcePager});
}

void Desktop::iconify(XWindow window)
{
    // Xlib turns this into a message to the window manager, so it needs one that obeys.
    XIconifyWindow(d->display, window, d->screen);
    XFlush(d->display);
}

void Desktop::askToMaximize(XWindow window)
{
    constexpr long Add = 1;
    // One message can name two states, so width and height are maximized together. The window
    // manager acts on it later; the call does not wait.
    d->clientMessage(d->root, window, d->atom("_NET_WM_STATE"),
                     SubstructureRedirectMask | SubstructureNotifyMask,
                     {Add, static_cast<long>(d->atom("_NET_WM_STATE_MAXIMIZED_HORZ")),
                      static_cast<long>(d->atom("_NET_WM_STATE_MAXIMIZED_VERT")), SourcePager});
}

void Desktop::restore(XWindow window)
{
    // Activating a window is how a pager brings it back from its icon. The values are the source,
    // the time and the requester's active window, 0 for none.
    d->clientMessage(d->root, window, d->atom("_NET_ACTIVE_WINDOW"),
                     SubstructureRedirectMask | SubstructureNotifyMask, {SourcePager, CurrentTime, 0});
}

void Desktop::resize(XWindow window, QSize size)
{
    // A window manager can intercept the request and choose another size. X rejects a width or
    // height of 0.
    XResizeWindow(d->display, window, static_cast<unsigned>(size.width()),
                  static_cast<unsigned>(size.height()));
    XFlush(d->display);
}

// The result is the seconds until the answer was seen, at a polling step of about a millisecond,
// or nothing after the timeout.
std::optional<double> Desktop::ping(XWindow window, double timeout)
{
    const Atom protocols = d->atom("WM_PROTOCOLS");
    const Atom pingAtom = d->atom("_NET_WM_PING");
    // The serial travels where the protocol has a timestamp, and the answer repeats it. If ping 1
    // times out and its answer arrives during ping 2, it is not counted.
    const long serial = static_cast<long>(++d->pingSerial);
    const double start = now();
    d->clientMessage(window, window, protocols, NoEventMask,
                     {static_cast<long>(pingAtom), serial, static_cast<long>(window)});
    std::optional<double> answered;
    waitUntil(
        [&] {
            // This empties the whole event queue, size changes included, so sizesGiven() must be
            // called before a ping to get them.
            while (XPending(d->display)) {
                XEvent event{};
                XNextEvent(d->display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                    static_cast<Atom>(event.xclient.data.l[0]) == pingAtom &&
                    event.xclient.data.l[1] == serial)
                    answered = now() - start;
            }
            return answered.has_value();
        },
        timeout, 1);
    return answered;
}

XWindow Desktop::createCover(const QRect &rootRect)
{
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing or moving the cover, so it lies
    // exactly where asked. The caller removes it with destroyWindow().
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(d->display, d->screen);
    const Window cover = XCreateWindow(
        d->display, d->root, rootRect.x(), rootRect.y(), static_cast<unsigned>(rootRect.width()),
        static_cast<unsigned>(rootRect.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d->display, cover);
    XSync(d->display, False);
    return cover;
}

void Desktop::destroyWindow(XWindow window)
{
    XDestroyWindow(d->display, window);
    // After the sync the server has processed the removal, so a grab that follows no longer finds
    // the window.
    XSync(d->display, False);
}

} // namespace xdriver
