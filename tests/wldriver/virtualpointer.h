// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A pointer of the driver's own on a wlroots compositor, made through the
// compositor's virtual-pointer protocol (zwlr_virtual_pointer_manager_v1):
// to the compositor it is one more mouse on its seat, so the seat offers
// clients a pointer and sends them enter, motion and button events as for
// a real one. Positions are absolute, as fractions of the whole output
// layout, so a test can aim at any screen pixel of a scaled output.
#pragma once

#include <QString>

struct wl_display;
struct wl_registry;
struct wl_proxy;

namespace wldriver {

class VirtualPointer
{
public:
    VirtualPointer() = default;
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // Connects to the compositor's socket (an absolute path) and makes the
    // pointer; false, with problem(), if the compositor offers no seat or
    // no virtual pointers.
    bool connect(const QString &socket);
    QString problem() const { return m_problem; }

    // Moves to x / xExtent and y / yExtent of the output layout.
    void moveTo(unsigned x, unsigned y, unsigned xExtent, unsigned yExtent);
    // The first (left) button down or up.
    void setButton(bool down);
    // Waits until the compositor has handled everything sent so far.
    void sync();

    // Registry callback.
    void announce(wl_registry *registry, unsigned name, const char *interface, unsigned version);

private:
    void frame();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_proxy *m_seat = nullptr;
    wl_proxy *m_manager = nullptr;
    wl_proxy *m_pointer = nullptr;
    unsigned m_time = 0;
    QString m_problem;
};

} // namespace wldriver
