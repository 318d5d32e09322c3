// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Child processes of the drivers (the X server, the window manager, the
// program under test and the benchmark's reference window), started on
// QProcess, and what /proc tells of them.
//
// Every child dies with the process that started it (PR_SET_PDEATHSIG), so a
// driver that crashes or is killed leaves no server or program behind.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace xdriver {

// The processors this process may run on, and a way to narrow them; an empty
// list means every allowed processor.
std::vector<int> allowedCpus();
void setCpus(const std::vector<int> &cpus);

struct Launch {
    QString program; // looked up in PATH unless it holds a slash
    QStringList arguments;
    QProcessEnvironment environment; // the whole environment of the child
    std::vector<int> cpus;           // empty: unrestricted
    QString logFile;                 // standard output and error, appended to
    bool readOutput = false;         // standard output stays a pipe for output()
    // Descriptors of this process that the child gets as the given numbers
    // (this process's, the child's), such as a pipe it is told to speak on.
    std::vector<std::pair<int, int>> descriptors;
};

struct ExitResult {
    bool ended = false;   // the process ended within the time allowed
    bool crashed = false; // ended by a signal
    int status = -1;      // its exit status when it ended normally
    double seconds = 0.0; // from the call until it ended
};

// A started child; the destructor ends it if it is still running.
class Process
{
public:
    explicit Process(const Launch &launch);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Whether the program could be started, and why not.
    bool started() const { return m_started; }
    QString problem() const { return m_process.errorString(); }

    qint64 pid() const { return m_process.processId(); }
    // The clock just before the child was started.
    double startedAt() const { return m_startedAt; }
    bool running();
    // The next line of standard output (without its newline), if one comes
    // before `timeout` seconds have passed and the child is still running.
    std::optional<QByteArray> readLine(double timeout);
    // Waits for the child to end by itself.
    ExitResult waitForExit(double timeout);
    // SIGTERM, then SIGKILL if it has not gone within `grace` seconds.
    void stop(double grace = 2.0);

private:
    QProcess m_process;
    double m_startedAt = 0.0;
    bool m_started = false;
};

// Processor time of every thread of the process, in seconds.
double cpuSeconds(qint64 pid);
// Context switches of every thread of the process, voluntary and
// involuntary: how often it went to sleep or was put aside.
long contextSwitches(qint64 pid);
// Peak (VmHWM) and current (VmRSS) resident set size in KiB.
long peakResidentKiB(qint64 pid);
long residentKiB(qint64 pid);

} // namespace xdriver
