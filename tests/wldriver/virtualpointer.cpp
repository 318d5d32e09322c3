// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "virtualpointer.h"

#include <wayland-client.h>

#include <cstring>

namespace wldriver {

namespace {

// The requests of the virtual-pointer protocol (version 1) that this
// driver sends, described for libwayland as its scanner would describe
// them; the opcodes are the requests' places in the protocol.
extern const wl_interface VirtualPointerInterface;

// These are the types of the arguments of "?on": the seat, then the pointer to be created. They
// tell libwayland which interface the new object gets.
const wl_interface *CreateTypes[] = {&wl_seat_interface, &VirtualPointerInterface};
// Messages whose arguments are plain numbers still need a type table with a null per argument.
// Five entries cover the longest of them, motion_absolute with "uuuuu", and the shorter ones share
// it.
const wl_interface *NoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

const wl_message ManagerRequests[] = {
    {"create_virtual_pointer", "?on", CreateTypes},
    {"destroy", "", NoTypes},
};
const wl_interface ManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, ManagerRequests, 0, nullptr};

// The order is the wire format: a request's index is its opcode, so entries that are not sent
// here, such as axis, must stay to keep destroy at 8. In the signatures u is an unsigned integer,
// i a signed one and f a fixed-point number.
const wl_message PointerRequests[] = {
    {"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
    {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
    {"frame", "", NoTypes},       {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
    {"destroy", "", NoTypes},
};
const wl_interface VirtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};

// These values index ManagerRequests and PointerRequests and must move with them.
enum ManagerRequest : unsigned { CreateVirtualPointer = 0, DestroyManager = 1 };
enum PointerRequest : unsigned { MotionAbsolute = 1, Button = 2, Frame = 4, DestroyPointer = 8 };

constexpr unsigned LeftButton = 0x110; // BTN_LEFT of linux/input-event-codes.h
constexpr unsigned Pressed = 1;
constexpr unsigned Released = 0;
constexpr unsigned MillisecondsPerMove = 10;

// libwayland calls this from within the roundtrip in connect(), once per global the compositor
// announces.
void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<VirtualPointer *>(data)->announce(registry, name, interface, version);
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener RegistryListener = {onGlobal, onGlobalRemove};

} // namespace

// Objects go before what they came from: the pointer before its manager, and the proxies before
// the connection that carries them. The null checks cover a connect() that failed halfway or was
// not called.
VirtualPointer::~VirtualPointer()
{
    if (m_pointer)
        wl_proxy_marshal_flags(m_pointer, DestroyPointer, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (m_manager)
        wl_proxy_marshal_flags(m_manager, DestroyManager, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (m_seat)
        wl_proxy_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

// The first seat and the first manager win; later ones are ignored. Both are bound at version 1,
// the version the tables above describe.
void VirtualPointer::announce(wl_registry *registry, unsigned name, const char *interface, unsigned)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !m_seat)
        m_seat = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ManagerInterface.name) == 0 && !m_manager)
        m_manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &ManagerInterface, 1));
}

bool VirtualPointer::connect(const QString &socket)
{
    m_display = wl_display_connect(socket.toLocal8Bit().constData());
    if (!m_display) {
        m_problem = QStringLiteral("cannot connect to %1").arg(socket);
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    // The roundtrip returns after the announcements have been dispatched, so a null member below
    // means that the compositor did not offer that global.
    wl_display_roundtrip(m_display);
    if (!m_seat || !m_manager) {
        m_problem = QStringLiteral("the compositor offers no %1")
                        .arg(QLatin1String(m_seat ? ManagerInterface.name : wl_seat_interface.name));
        return false;
    }
    // The null stands in the argument list for the id of the new object, which libwayland fills
    // in.
    m_pointer = wl_proxy_marshal_flags(m_manager, CreateVirtualPointer, &VirtualPointerInterface, 1, 0,
                                       m_seat, nullptr);
    sync();
    return true;
}

// This needs a successful connect(). The request is flushed but not waited for, so a caller that
// depends on its effect calls sync() afterwards.
void VirtualPointer::moveTo(unsigned x, unsigned y, unsigned xExtent, unsigned yExtent)
{
    // The protocol wants a timestamp per event, so a made-up clock advances by 10 with each one: a
    // move, a press and a release from the start carry 10, 20 and 30.
    m_time += MillisecondsPerMove;
    wl_proxy_marshal_flags(m_pointer, MotionAbsolute, nullptr, 1, 0, m_time, x, y, xExtent, yExtent);
    frame();
}

void VirtualPointer::setButton(bool down)
{
    m_time += MillisecondsPerMove;
    wl_proxy_marshal_flags(m_pointer, Button, nullptr, 1, 0, m_time, LeftButton, down ? Pressed : Released);
    frame();
}

// The compositor treats the events up to a frame as one group, so a motion or button is completed
// by this request. The flush sends it now, as no event loop runs here to do so.
void VirtualPointer::frame()
{
    wl_proxy_marshal_flags(m_pointer, Frame, nullptr, 1, 0);
    wl_display_flush(m_display);
}

void VirtualPointer::sync() { wl_display_roundtrip(m_display); }

} // namespace wldriver
