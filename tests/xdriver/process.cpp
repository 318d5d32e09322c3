// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "process.h"

#include "clock.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace xdriver {

namespace {

// Nanoseconds on the processor, first field of /proc/PID/task/TID/schedstat.
constexpr double NanosecondsPerSecond = 1e9;
// Bounds both the wait for a child to start and the wait for its end after SIGKILL.
constexpr int StartTimeoutMs = 10000;
constexpr int PollMs = 1;

// Reads errno, so it must be called straight after the failed system call, before anything else
// can change it.
std::runtime_error systemError(const char *what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// An empty list gives an empty set, which the kernel refuses as an affinity; Process therefore
// applies its set only when the launch names processors.
cpu_set_t toCpuSet(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

// `field` includes the colon. From "VmHWM:   12345 kB" the rest is trimmed to "12345 kB" and its
// first word gives 12345. It throws if the file cannot be opened or has no such line, as when the
// process is gone.
long statusKiB(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    throw std::runtime_error("no " + field.toStdString() + " for process " + std::to_string(pid));
}

} // namespace

std::vector<int> allowedCpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        throw systemError("sched_getaffinity");
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

void setCpus(const std::vector<int> &cpus)
{
    const cpu_set_t set = toCpuSet(cpus);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        throw systemError("sched_setaffinity");
}

// Blocks until the child has started or failed to, at most StartTimeoutMs. A failure does not
// throw; callers must check started().
Process::Process(const Launch &launch)
{
    m_process.setProgram(launch.program);
    m_process.setArguments(launch.arguments);
    m_process.setProcessEnvironment(launch.environment);
    m_process.setStandardInputFile(QProcess::nullDevice());
    const QString log = launch.logFile.isEmpty() ? QProcess::nullDevice() : launch.logFile;
    // With readOutput the output stays on the pipe that readLine needs. Otherwise both streams
    // append to the same log, so neither overwrites the other.
    if (!launch.readOutput)
        m_process.setStandardOutputFile(log, QIODevice::Append);
    m_process.setStandardErrorFile(log, QIODevice::Append);
    // Runs in the child between fork and exec: system calls only.
    const bool pinned = !launch.cpus.empty();
    // The set and the descriptor list are prepared here and captured by value, leaving the child
    // only system calls to make and no reference to this constructor's locals.
    const cpu_set_t cpus = toCpuSet(launch.cpus);
    const std::vector<std::pair<int, int>> descriptors = launch.descriptors;
    m_process.setChildProcessModifier([pinned, cpus, descriptors] {
        // Linux sends this signal when the thread that started the child ends, so that thread must
        // live as long as the child is needed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (pinned)
            sched_setaffinity(0, sizeof cpus, &cpus);
        // The copy made by dup2 stays open across exec. Pairs are handled in order, so a child's
        // number must not be one that a later pair still has to copy from.
        for (const auto &[ours, theirs] : descriptors)
            dup2(ours, theirs);
    });
    m_startedAt = now();
    m_process.start(QIODevice::ReadOnly);
    m_started = m_process.waitForStarted(StartTimeoutMs);
}

Process::~Process() { stop(); }

// waitForFinished(0) makes QProcess notice an exit without an event loop; state() alone could
// still report a child that has ended as running.
bool Process::running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0); }

std::optional<QByteArray> Process::readLine(double timeout)
{
    const double end = now() + timeout;
    // A complete line already buffered is returned even if the child has ended or the timeout is
    // 0. Waiting in 10 ms slices lets both conditions be checked again.
    while (!m_process.canReadLine()) {
        if (!running() || now() >= end)
            return std::nullopt;
        m_process.waitForReadyRead(PollMs * 10);
    }
    return m_process.readLine().trimmed();
}

ExitResult Process::waitForExit(double timeout)
{
    ExitResult result;
    const double start = now();
    // Polled rather than waited on, so that the time it took is measured to
    // a millisecond however the process ends.
    waitUntil([this] { return !running(); }, timeout, PollMs);
    result.seconds = now() - start;
    // On a timeout `ended` stays false and `status` -1, while `seconds` holds the time waited.
    if (m_process.state() != QProcess::NotRunning)
        return result;
    result.ended = true;
    result.crashed = m_process.exitStatus() == QProcess::CrashExit;
    result.status = m_process.exitCode();
    return result;
}

void Process::stop(double grace)
{
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (!running())
        return;
    m_process.terminate();
    if (!waitForExit(grace).ended) {
        m_process.kill();
        // Collects the killed child, so that it is gone when stop() returns, unless this wait runs
        // out too.
        m_process.waitForFinished(StartTimeoutMs);
    }
}

double cpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        throw std::runtime_error("cannot read " + tasks.path().toStdString());
    double total = 0.0;
    // Only threads alive now are listed, so the total can fall between two calls when a thread
    // ends. One that vanishes before its file is opened is skipped. A first field of 1500000000
    // adds 1.5 seconds.
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / NanosecondsPerSecond;
    }
    return total;
}

long contextSwitches(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        throw std::runtime_error("cannot read " + tasks.path().toStdString());
    long total = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Both names need their own test, since "nonvoluntary" does not start with "voluntary".
        // Counts of 120 and 7 add 127 for the thread.
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

long peakResidentKiB(qint64 pid) { return statusKiB(pid, "VmHWM:"); }

long residentKiB(qint64 pid) { return statusKiB(pid, "VmRSS:"); }

} // namespace xdriver
