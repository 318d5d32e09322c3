// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Wayland kind of the drivers' desktops (xdriver/desktopsession.h): sway on its
// headless backend with one output and software rendering, run as an
// unprivileged user when the driver runs as root (as CI does; sway will not
// run as root), with a private runtime directory for it; the driver's own
// pointer on its seat (VirtualPointer); screenshots through grim; windows
// found, and closed as the desktop closes them, through sway's IPC
// (swaymsg). Its URL opener records each request and the activation token it
// was handed. On request, weston runs as a window of it: a compositor that
// draws no title bars, where Qt draws its own.
//
// The compositor dies with the driver (the parent-death signal survives the
// change of user) and is ended when the object goes.
#pragma once

#include "virtualpointer.h"
#include "xdriver/desktopsession.h"
#include "xdriver/process.h"

#include <QImage>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRect>

#include <memory>
#include <optional>

namespace wldriver {

struct CompositorOptions {
    QSize output{2400, 1800}; // in screen pixels: room for the window at scale 2
    // Whether windows draw their own title bars (Qt's decorations) rather
    // than take sway's, as on compositors that offer no server-side ones.
    bool clientDecorations = false;
};

// One request to the opener: its arguments, and the activation token in its
// environment (empty if it had none).
struct OpenRequest {
    QStringList arguments;
    QString activationToken;
};

class Compositor : public xdriver::DesktopSession
{
public:
    Compositor();
    ~Compositor() override;

    // Starts sway and connects the pointer; false, with problem(), if
    // either fails.
    bool start(const CompositorOptions &options = {});

    // Starts weston as a window of this desktop (its wayland backend, at
    // scale 1): a compositor that draws no title bars, as GNOME's does not,
    // so that Qt draws its own. Programs started with westonEnvironment()
    // run on it, and the pointer reaches them through its window.
    bool startWeston();
    void stopWeston();
    // Where weston's output lies, in the layout's pixels.
    QRect westonOnScreen();
    QProcessEnvironment westonEnvironment() const;

    // Runs a sway command (swaymsg syntax); whether sway carried it out.
    bool command(const QString &command);
    // Sets the output's scale, 1 to 3, fractions included.
    bool setScale(double scale);
    double scale() const { return m_scale; }

    // The client area of the shown window of process `pid`, in the layout's
    // (logical) pixels; nothing while it has none.
    std::optional<QRect> clientRectOf(qint64 pid);
    // Moves the window of `pid` so that its client area's top-left corner
    // lies at `layout`.
    bool moveWindow(qint64 pid, QPoint layout);
    // Asks the window of `pid` to close, as the desktop's close button does.
    bool askToClose(qint64 pid);

    // What the output shows of `logical` (layout pixels), in screen pixels:
    // at scale 2 an image twice as wide and high.
    QImage grab(const QRect &logical);
    // Screen pixels of the layout, as integers: at scale s, the pixel
    // (px, py) lies at (px / s, py / s) of the layout.
    QSize screenSize() const { return m_options.output; }

    // The pointer moves to the top-left corner of screen pixel `screen`;
    // the first button goes down or up there.
    void movePointer(QPoint screen);
    void setButton(bool down);

    QList<OpenRequest> openRequests() const;

private:
    void addDisplay(QProcessEnvironment &env) const override;
    std::optional<QJsonDocument> ipc(const QString &type, const QString &payload = {});
    bool asCompositorUser(xdriver::Launch &launch, const QString &runtime, QStringList command);

    CompositorOptions m_options;
    std::unique_ptr<xdriver::Process> m_sway;
    std::unique_ptr<xdriver::Process> m_weston;
    QString m_westonSocket;
    VirtualPointer m_pointer;
    QString m_waylandSocket;
    QString m_ipcSocket;
    double m_scale = 1.0;
};

} // namespace wldriver
