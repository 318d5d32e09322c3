// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programrun.h"

#include "clock.h"
#include "virtualdisplay.h"

#include <QFile>
#include <QFileInfo>

namespace xdriver {

namespace {

constexpr int WindowPollMs = 10;
// Seconds the destructor allows after SIGTERM, more than the default of Process::stop.
constexpr double KillGrace = 5.0;
// Waiting for the server now and then keeps the requests from piling up.
constexpr int ClicksBetweenSyncs = 100;

} // namespace

// Starts nothing yet. Only references to the display and its desktop are kept, so the display must
// outlive this object.
ProgramRun::ProgramRun(VirtualDisplay &display, const QString &program, const QStringList &arguments)
    : m_display(display), m_desktop(display.desktop()), m_program(program), m_arguments(arguments)
{}

// Stops the program here, before m_process is destroyed, because Process's own destructor would
// use its shorter default grace.
ProgramRun::~ProgramRun()
{
    if (m_process && m_process->running())
        m_process->stop(KillGrace);
}

qint64 ProgramRun::pid() const { return m_process ? m_process->pid() : 0; }

double ProgramRun::startedAt() const { return m_process ? m_process->startedAt() : 0.0; }

bool ProgramRun::isRunning() { return m_process && m_process->running(); }

// May be called again: the new Process replaces the earlier one, whose destructor ends a child
// that is still running.
bool ProgramRun::launch(const QStringList &environment, const std::vector<int> &cpus)
{
    Launch launch;
    launch.program = m_program;
    launch.arguments = m_arguments;
    launch.environment = m_display.programEnvironment();
    for (const QString &entry : environment) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c". An entry replaces a variable of the
        // same name from the display's environment.
        const qsizetype split = entry.indexOf(u'=');
        launch.environment.insert(entry.left(split), entry.mid(split + 1));
    }
    launch.cpus = cpus;
    launch.logFile = m_display.logFile(m_program);
    // The log is appended to, so its size before the start marks where this run's output begins;
    // printed() reads from there. A file that does not exist yet counts as 0.
    m_logStart = QFileInfo(launch.logFile).size();
    // Forgets the window of an earlier run; findWindow would otherwise go on reporting it.
    m_window = 0;
    m_process = std::make_unique<Process>(launch);
    if (!m_process->started()) {
        m_problem = QStringLiteral("cannot start %1: %2").arg(m_program, m_process->problem());
        return false;
    }
    return true;
}

// Once found, the window is kept and the server is not asked again; 0 stands for none.
bool ProgramRun::findWindow()
{
    if (!m_window && m_process)
        m_window = m_desktop.windowOf(m_process->pid()).value_or(0);
    return m_window != 0;
}

bool ProgramRun::waitForWindow(double timeout)
{
    // The wait also succeeds when the program ends, so m_window is tested again to tell a shown
    // window from an early exit.
    if (!waitUntil([this] { return findWindow() || !isRunning(); }, timeout, WindowPollMs) || !m_window) {
        m_problem = isRunning() ? QStringLiteral("no shown window within %1 s").arg(timeout)
                                : QStringLiteral("the program ended before showing its window: %1")
                                      .arg(QString::fromLocal8Bit(printed()));
        return false;
    }
    return true;
}

// If launch fails the wait is skipped and its problem text stays. `timeout` covers the wait for
// the window, not the start of the process.
bool ProgramRun::start(const QStringList &environment, double timeout)
{
    return launch(environment) && waitForWindow(timeout);
}

// Asked of the server on each call, so it follows a window that moves; null if the position cannot
// be had.
QRect ProgramRun::clientRect() { return m_desktop.rootRect(m_window).value_or(QRect()); }

QImage ProgramRun::grab(const QRect &area)
{
    const QRect client = clientRect();
    if (client.isNull())
        return {};
    // Clipped to the client area, so the image can be smaller than asked: with a 640x480 client at
    // (100,50), a 100x10 area at (600,0) becomes (700,50) and keeps 40 columns.
    return m_desktop.grab(area.translated(client.topLeft()) & client);
}

QImage ProgramRun::grabClient() { return grab(QRect(QPoint(0, 0), clientRect().size())); }

// Gives 0, fully transparent black, when nothing could be grabbed.
QRgb ProgramRun::pixel(QPoint at)
{
    const QImage one = grab(QRect(at, QSize(1, 1)));
    return one.isNull() ? 0 : one.pixel(0, 0);
}

void ProgramRun::moveTo(QPoint at) { m_desktop.movePointer(clientRect().topLeft() + at); }

void ProgramRun::press(QPoint at, int button)
{
    // The pointer goes first, since XTest presses a button wherever the pointer is.
    moveTo(at);
    m_desktop.setButton(button, true);
    m_desktop.sync();
}

void ProgramRun::release(int button)
{
    m_desktop.setButton(button, false);
    m_desktop.sync();
}

void ProgramRun::click(QPoint at, int button)
{
    press(at, button);
    release(button);
}

void ProgramRun::clickRepeatedly(const std::vector<QPoint> &points, int clicks)
{
    if (points.empty())
        return;
    // Asked once to spare a round trip per click, so the window must not move meanwhile.
    const QPoint origin = clientRect().topLeft();
    for (int i = 0; i < clicks; ++i) {
        // Starts over after the last point: with three points, the fourth click (i = 3) lands on
        // the first.
        m_desktop.movePointer(origin + points[static_cast<std::size_t>(i) % points.size()]);
        m_desktop.setButton(1, true);
        m_desktop.setButton(1, false);
        if (i % ClicksBetweenSyncs == ClicksBetweenSyncs - 1)
            m_desktop.sync();
    }
    // Covers the clicks since the last sync in the loop: of 250, the final 50.
    m_desktop.sync();
}

// Needs a window found earlier. A program that ignores the request is left running, and `ended` is
// false.
ExitResult ProgramRun::close(double timeout)
{
    m_desktop.askToClose(m_window);
    return waitForExit(timeout);
}

// Before any launch the result is the default one, with `ended` false.
ExitResult ProgramRun::waitForExit(double timeout)
{
    return m_process ? m_process->waitForExit(timeout) : ExitResult{};
}

void ProgramRun::stop(double grace)
{
    if (m_process)
        m_process->stop(grace);
}

// Reads the log afresh from m_logStart to its present end; empty if it cannot be opened.
QByteArray ProgramRun::printed() const
{
    QFile file(m_display.logFile(m_program));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logStart))
        return {};
    return file.readAll();
}

} // namespace xdriver
