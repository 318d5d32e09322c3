// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waylandrun.h"

#include "compositor.h"
#include "xdriver/clock.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace wldriver {

namespace {

constexpr int WindowPollMs = 20;
constexpr double KillGrace = 5.0;

} // namespace

WaylandRun::WaylandRun(Compositor &compositor, const QString &program)
    : m_compositor(compositor), m_program(program)
{}

WaylandRun::~WaylandRun()
{
    if (m_process && m_process->running())
        m_process->stop(KillGrace);
}

// The value is 0 before start().
qint64 WaylandRun::pid() const { return m_process ? m_process->pid() : 0; }

bool WaylandRun::isRunning() { return m_process && m_process->running(); }

// Each entry is split at its first '=', so "A=b=c" sets A to "b=c". Entries replace variables of
// the same name from the desktop's environment.
bool WaylandRun::start(const QStringList &environment, double timeout)
{
    xdriver::Launch launch;
    launch.program = m_program;
    launch.environment = m_compositor.programEnvironment();
    for (const QString &entry : environment) {
        const qsizetype split = entry.indexOf(u'=');
        launch.environment.insert(entry.left(split), entry.mid(split + 1));
    }
    launch.logFile = m_log = m_compositor.logFile(m_program);
    // The log's size before the launch marks where this run's output begins; printed() reads from
    // there and so leaves out what earlier runs wrote. It must be taken before the process exists.
    m_logStart = QFileInfo(m_log).size();
    m_process = std::make_unique<xdriver::Process>(launch);
    if (!m_process->started()) {
        m_problem = QStringLiteral("cannot start %1: %2").arg(m_program, m_process->problem());
        return false;
    }
    // The wait also ends when the program does, so a crash at startup is reported at once rather
    // than after the timeout. That is why a true result does not yet prove that there is a window,
    // and isRunning() is asked again below.
    const bool shown =
        xdriver::waitUntil([this] { return !isRunning() || m_compositor.clientRectOf(pid()).has_value(); },
                           timeout, WindowPollMs);
    if (!shown || !isRunning()) {
        m_problem = isRunning() ? QStringLiteral("no shown window within %1 s").arg(timeout)
                                : QStringLiteral("the program ended before showing its window: %1")
                                      .arg(QString::fromLocal8Bit(printed()));
        return false;
    }
    return true;
}

// An empty rectangle stands for no shown window, and clientOnScreen() and grab() pass the
// emptiness on.
QRect WaylandRun::clientRect() { return m_compositor.clientRectOf(pid()).value_or(QRect()); }

// The compositor puts a surface's edges on the screen pixels nearest to
// them.
QRect WaylandRun::clientOnScreen()
{
    // Both edges are rounded, not the width, so the size depends on the position. At scale 1.5 a
    // client 101 wide at x = 11 spans 17 to 167 (16.5 and 168 rounded, less 1 for QRect's
    // inclusive right edge), 151 pixels; at x = 10 it spans 15 to 166, 152 pixels.
    const QRect client = clientRect();
    const double scale = m_compositor.scale();
    const auto onScreen = [scale](int logical) { return int(std::round(logical * scale)); };
    return QRect(
        QPoint(onScreen(client.left()), onScreen(client.top())),
        QPoint(onScreen(client.left() + client.width()) - 1, onScreen(client.top() + client.height()) - 1));
}

QImage WaylandRun::grab(const QRect &area)
{
    const QRect client = clientOnScreen();
    if (client.isEmpty())
        return {};
    // The area is moved from client to screen coordinates, then clipped, so the image can be
    // smaller than asked for.
    return m_compositor.grab(area.translated(client.topLeft()) & client);
}

QImage WaylandRun::grabClient() { return grab(QRect(QPoint(0, 0), clientOnScreen().size())); }

void WaylandRun::moveTo(QPoint at) { m_compositor.movePointer(clientOnScreen().topLeft() + at); }

void WaylandRun::press(QPoint at)
{
    // The move comes first because a button event carries no position: it acts where the pointer
    // is.
    moveTo(at);
    m_compositor.setButton(true);
}

void WaylandRun::release() { m_compositor.setButton(false); }

void WaylandRun::click(QPoint at)
{
    press(at);
    release();
}

// The result is a default ExitResult if the program was not started. A program may refuse the
// request or ask the user first, hence the timeout.
xdriver::ExitResult WaylandRun::close(double timeout)
{
    if (!m_process)
        return {};
    m_compositor.askToClose(pid());
    return m_process->waitForExit(timeout);
}

QByteArray WaylandRun::printed() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logStart))
        return {};
    return file.readAll();
}

} // namespace wldriver
