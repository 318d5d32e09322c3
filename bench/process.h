// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Child processes started for a measurement, and what /proc tells of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// A monotonic clock in seconds.
double now();
void sleepFor(double seconds);

// The processors this process may run on, and a way to narrow them; an empty
// list means every allowed processor.
std::vector<int> allowedCpus();
void setCpus(const std::vector<int> &cpus);

struct ChildLaunch {
    std::vector<std::string> argv;     // argv[0] is looked up in PATH
    std::vector<std::string> setEnv;   // "NAME=value", added to a cleaned copy of ours
    std::vector<std::string> unsetEnv; // names dropped from it
    std::vector<int> cpus;             // empty: unrestricted
    std::string logFile;               // standard output and error; appended to
    int passFd = -1;                   // handed to the child as its descriptor 3
};

// A started child; the destructor ends it if it is still running.
class Child
{
public:
    explicit Child(const ChildLaunch &launch);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return m_pid; }
    // The clock just before the child was forked.
    double startedAt() const { return m_startedAt; }
    bool running();
    // SIGTERM, then SIGKILL if it has not gone within `grace` seconds.
    void stop(double grace = 2.0);

private:
    pid_t m_pid = -1;
    double m_startedAt = 0.0;
    bool m_reaped = false;
};

// Processor time of every thread of the process, in seconds.
double cpuSeconds(pid_t pid);
// Peak resident set size (VmHWM) in KiB.
long peakResidentKiB(pid_t pid);

} // namespace bench
