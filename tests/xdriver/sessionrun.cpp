// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sessionrun.h"

#include "clock.h"
#include "desktopsession.h"

#include <QFile>
#include <QFileInfo>

namespace xdriver {

namespace {

// Takes one program through its launch, the wait for its window and its end, using a Process that
// each launch replaces. What depends on the kind of desktop goes through findWindow, askToClose
// and forgetWindow. Calls made before the first launch find no process and give zero, false or
// empty results. When launch or waitForWindow returns false, m_problem holds the reason.
constexpr double KillGrace = 5.0;

} // namespace

SessionRun::SessionRun(DesktopSession &session, const QString &program, const QStringList &arguments,
                       int pollMs)
    : m_session(session), m_program(program), m_arguments(arguments), m_pollMs(pollMs)
{}

SessionRun::~SessionRun()
{
    // The derived part is already gone here, so askToClose can no longer be used and the process
    // is stopped directly.
    if (m_process && m_process->running())
        m_process->stop(KillGrace);
}

// 0 tells findWindow of ProgramRun that there is no process to look for yet.
qint64 SessionRun::pid() const { return m_process ? m_process->pid() : 0; }

double SessionRun::startedAt() const { return m_process ? m_process->startedAt() : 0.0; }

bool SessionRun::isRunning() { return m_process && m_process->running(); }

bool SessionRun::launch(const QStringList &environment, const std::vector<int> &cpus)
{
    Launch launch;
    launch.program = m_program;
    launch.arguments = m_arguments;
    launch.environment = m_session.programEnvironment();
    for (const QString &entry : environment) {
        // Split at the first '=', so "A=b=c" sets A to "b=c"; an entry replaces the desktop's
        // value of the same name.
        const qsizetype split = entry.indexOf(u'=');
        launch.environment.insert(entry.left(split), entry.mid(split + 1));
    }
    launch.cpus = cpus;
    launch.logFile = m_session.logFile(m_program);
    // Taken before the process starts, so that printed() can skip what the log already held; the
    // size is 0 while no such file exists.
    m_logStart = QFileInfo(launch.logFile).size();
    // A window id kept from an earlier launch would make findWindow succeed at once for the new
    // process.
    forgetWindow();
    m_process = std::make_unique<Process>(launch);
    if (!m_process->started()) {
        m_problem = QStringLiteral("cannot start %1: %2").arg(m_program, m_process->problem());
        return false;
    }
    return true;
}

bool SessionRun::waitForWindow(double timeout)
{
    bool shown = false;
    waitUntil(
        [&] {
            shown = findWindow();
            // The end of the program also ends the wait, so a crash at startup doesn't cost the
            // whole timeout.
            return shown || !isRunning();
        },
        timeout, m_pollMs);
    if (!shown) {
        m_problem = isRunning() ? QStringLiteral("no shown window within %1 s").arg(timeout)
                                : QStringLiteral("the program ended before showing its window: %1")
                                      .arg(QString::fromLocal8Bit(printed()));
        return false;
    }
    return true;
}

bool SessionRun::start(const QStringList &environment, double timeout)
{
    // A failed launch skips the wait, which would otherwise overwrite its reason in m_problem.
    return launch(environment) && waitForWindow(timeout);
}

ExitResult SessionRun::close(double timeout)
{
    if (!m_process)
        return {};
    askToClose();
    return m_process->waitForExit(timeout);
}

ExitResult SessionRun::waitForExit(double timeout)
{
    return m_process ? m_process->waitForExit(timeout) : ExitResult{};
}

void SessionRun::stop(double grace)
{
    if (m_process)
        m_process->stop(grace);
}

QByteArray SessionRun::printed() const
{
    QFile file(m_session.logFile(m_program));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logStart))
        return {};
    return file.readAll();
}

} // namespace xdriver
