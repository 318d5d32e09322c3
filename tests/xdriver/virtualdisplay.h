// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The X11 kind of the drivers' desktops (desktopsession.h): an Xvfb server on a
// display number that the server picks itself (-displayfd), optionally a
// window manager (openbox, or blackbox), and a connection to it (desktop()).
// Its URL opener records each request and where the opener's standard
// streams led.
//
// Everything started here is ended when the object goes.
#pragma once

#include "desktop.h"
#include "desktopsession.h"
#include "process.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace xdriver {

// openbox frames every window alike whatever it asks (LXDE and LXQt use it);
// blackbox leaves out the buttons that a window's Motif hints leave out.
enum class WindowManager { Openbox, Blackbox };

struct DisplayOptions {
    QSize screen{1600, 1200};
    int dpi = 96; // 0: the server's own choice
    bool windowManager = true;
    WindowManager manager = WindowManager::Openbox;
    std::vector<int> cpus; // of the server and the window manager; empty: unrestricted
};

class VirtualDisplay : public DesktopSession
{
public:
    VirtualDisplay();
    ~VirtualDisplay() override;

    // Starts the server and, if asked, the window manager, and waits until
    // both are ready.
    bool start(const DisplayOptions &options = {});

    QString name() const { return m_name; } // ":N"
    Desktop &desktop() { return m_desktop; }

    // What the stand-in URL opener was asked to open, one request a line
    // (its arguments joined by tabs), in order.
    QStringList openedAddresses() const;
    // For each request, where the opener's standard input, output and error
    // led, separated by tabs.
    QStringList openerStreams() const;

private:
    void addDisplay(QProcessEnvironment &env) const override;

    Desktop m_desktop;
    std::unique_ptr<Process> m_server;
    std::unique_ptr<Process> m_windowManager;
    QString m_name;
};

} // namespace xdriver
