// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts a child process with a chosen environment, processor set and log file, ends it again, and
// reads what a process has used from /proc. The constructor prepares arguments and environment,
// forks, and lets the child rearrange its descriptors before it executes the program. From then on
// running() and stop() share the process id and the reaped flag, which records that the id has
// been waited for and must not be used again. The clock and processor-set helpers serve the
// constructor and stop() but can also be called alone.
extern char **environ;

namespace bench {

namespace {

constexpr int PassedFd = 3;
// Nanoseconds on the processor, first field of /proc/PID/task/TID/schedstat.
constexpr double NanosecondsPerSecond = 1e9;

// Reads errno, so it has to be called before another library call can overwrite the failure's
// value.
std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

cpu_set_t toCpuSet(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

// An inherited variable is dropped if it is to be unset or set anew, so "LANG=C" in setEnv
// replaces an inherited LANG instead of standing beside it. The setEnv entries are appended last
// without a check against unsetEnv, so a name in both ends up set.
std::vector<std::string> childEnvironment(const ChildLaunch &launch)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string item(*entry);
        const std::string name = item.substr(0, item.find('='));
        bool dropped = false;
        for (const std::string &unset : launch.unsetEnv)
            dropped = dropped || name == unset;
        for (const std::string &set : launch.setEnv)
            dropped = dropped || name == set.substr(0, set.find('='));
        if (!dropped)
            env.push_back(item);
    }
    env.insert(env.end(), launch.setEnv.begin(), launch.setEnv.end());
    return env;
}

// The result points into the given strings and ends with the null pointer that exec requires. The
// strings must outlive it and stay unchanged.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

double now()
{
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Zero or negative times return at once, so a caller may pass a deadline less the current time.
void sleepFor(double seconds)
{
    if (seconds > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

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

// Process id 0 means the calling thread: other threads already running keep their own sets. The
// kernel refuses an empty set, which then ends in the exception.
void setCpus(const std::vector<int> &cpus)
{
    const cpu_set_t set = toCpuSet(cpus);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        throw systemError("sched_setaffinity");
}

Child::Child(const ChildLaunch &launch)
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> argv = launch.argv;
    std::vector<std::string> env = childEnvironment(launch);
    std::vector<char *> argvPointers = pointers(argv);
    std::vector<char *> envPointers = pointers(env);
    const cpu_set_t cpus = toCpuSet(launch.cpus);
    // An empty list means no pinning, so the child keeps the set it inherits.
    const bool pinned = !launch.cpus.empty();
    const int log = open(launch.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        throw systemError("cannot open " + launch.logFile);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);

    // Taken before the fork, so times measured from it include creating the process and loading
    // the program.
    m_startedAt = now();
    m_pid = fork();
    if (m_pid == 0) {
        if (pinned)
            sched_setaffinity(0, sizeof cpus, &cpus);
        // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in the
        // program while the originals close.
        dup2(devNull, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        if (launch.passFd >= 0)
            dup2(launch.passFd, PassedFd);
        // A process group of its own keeps the child out of signals sent to the parent's group,
        // such as Ctrl-C at a terminal.
        setpgid(0, 0);
        execvpe(argvPointers[0], argvPointers.data(), envPointers.data());
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
        // from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    // Saved because the close calls may change errno before the fork's failure is reported.
    const int forkErrno = errno;
    close(log);
    close(devNull);
    if (m_pid < 0) {
        errno = forkErrno;
        throw systemError("fork");
    }
}

Child::~Child() { stop(); }

bool Child::running()
{
    if (m_reaped)
        return false;
    int status = 0;
    // WNOHANG returns 0 while the child still runs. Once it has been reaped its id may be given to
    // another process, hence the flag.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_reaped = true;
    return !m_reaped;
}

void Child::stop(double grace)
{
    if (!running())
        return;
    kill(m_pid, SIGTERM);
    const double deadline = now() + grace;
    while (running() && now() < deadline)
        sleepFor(0.005);
    if (running()) {
        // SIGKILL cannot be caught or ignored, so the wait that follows can block without a time
        // limit.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }
}

double cpuSeconds(pid_t pid)
{
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(taskDir.c_str());
    if (dir == nullptr)
        throw systemError("cannot read " + taskDir);
    double total = 0.0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // A thread may end between the listing and this open; the read then fails and it adds
        // nothing. A first field of 2500000000 adds 2.5 seconds.
        std::ifstream stat(taskDir + "/" + entry->d_name + "/schedstat");
        double nanoseconds = 0.0;
        if (stat >> nanoseconds)
            total += nanoseconds / NanosecondsPerSecond;
    }
    closedir(dir);
    return total;
}

long peakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // "VmHWM:" is six characters long; the extraction skips the blanks after it and stops
            // before the unit.
            std::istringstream fields(line.substr(6));
            long kib = 0;
            fields >> kib;
            return kib;
        }
    }
    throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

} // namespace bench
