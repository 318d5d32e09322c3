// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A connection to an X display, seen and driven the way a user and a window
// manager see and drive it: what the screen shows is read back with
// XGetImage, the pointer, the buttons and the keys are XTest's, and windows
// are closed, minimized, restored, resized and pinged by the same messages a
// desktop sends.
//
// The X headers stay in desktop.cpp: their macros (None, Bool, KeyPress...)
// collide with Qt's names.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace xdriver {

using XWindow = unsigned long;

class Desktop
{
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Connects to the display `name` (":N"); false if it cannot be opened or
    // has no XTest extension.
    bool open(const QString &name);
    void close();
    bool isOpen() const;
    QSize screenSize() const;

    // True once a window manager has announced itself on the root window.
    bool waitForWindowManager(double timeout);
    bool hasWindowManager();
    // The top-level windows that the window manager manages.
    std::vector<XWindow> managedWindows();
    // The shown top-level window of the process `pid`: managed and in the
    // normal state where a window manager runs, a viewable child of the
    // root where none does.
    std::optional<XWindow> windowOf(qint64 pid);

    std::optional<unsigned long> cardinal(XWindow window, const char *property);
    QString utf8Text(XWindow window, const char *property);   // _NET_WM_NAME and the like
    QString latin1Text(XWindow window, const char *property); // WM_NAME
    bool isViewable(XWindow window);
    // The ICCCM state the window manager gives the window: 1 normal,
    // 3 iconic, 0 for none.
    int wmState(XWindow window);
    // The window's own area (inside any frame) in root coordinates.
    std::optional<QRect> rootRect(XWindow window);
    // The child of the root that holds the window: its frame.
    XWindow frameOf(XWindow window);

    // The buttons of the window's frame, as the window manager draws them:
    // the small square windows of the frame above the window's own area,
    // left to right, in root coordinates (the window's icon among them where
    // the frame shows it).
    std::vector<QRect> frameButtons(XWindow window);
    // The names of the actions that the window manager allows on the window
    // (_NET_WM_ALLOWED_ACTIONS), such as "_NET_WM_ACTION_MAXIMIZE_HORZ".
    QStringList allowedActions(XWindow window);
    // The window's smallest size as it asks the window manager for it
    // (WM_NORMAL_HINTS), if it asks for one.
    std::optional<QSize> minimumSize(XWindow window);

    // Records from now on every size that the window is given
    // (ConfigureNotify), however briefly it keeps it.
    void watchSizes(XWindow window);
    // The sizes recorded since watchSizes or since the last call, in order.
    std::vector<QSize> sizesGiven(XWindow window);

    // What the screen shows in `rootRect`, clipped to the screen.
    QImage grab(const QRect &rootRect);

    void movePointer(QPoint rootPosition);
    void setButton(int button, bool down);
    void setKey(const char *keysymName, bool down);
    // Lets go of every button and modifier key still held, as after a test
    // that stopped halfway through a press.
    void releaseAll();
    // Waits until the server has handled everything sent so far.
    void sync();

    // WM_DELETE_WINDOW, sent to the window as a window manager sends it.
    void askToClose(XWindow window);
    // _NET_CLOSE_WINDOW: the desktop's close command, carried out by the
    // window manager.
    void askWindowManagerToClose(XWindow window);
    void iconify(XWindow window);
    // _NET_WM_STATE: maximized both ways, asked of the window manager as a
    // pager or a key binding asks it.
    void askToMaximize(XWindow window);
    void restore(XWindow window);
    void resize(XWindow window, QSize size);
    // Sends _NET_WM_PING and waits for the answer; the seconds it took, or
    // nothing if none came within `timeout`.
    std::optional<double> ping(XWindow window, double timeout);

    // A plain window of our own laid over `rootRect`, outside the window
    // manager's care; destroying it uncovers what lay below.
    XWindow createCover(const QRect &rootRect);
    void destroyWindow(XWindow window);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xdriver
