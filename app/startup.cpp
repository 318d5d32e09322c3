// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include "app/config.h"
#include "app/printable.h"
#include "app/scalefactor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <langinfo.h>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mandel::startup {

namespace {

constexpr char HelpText[] = "Usage: mandelbrot-vorbel [options]\n"
                            "Shows how the Mandelbrot set arises: press a point of the left picture and\n"
                            "the program walks its orbit, one step every 0.2 s. It reads and writes no\n"
                            "files.\n"
                            "\n"
                            "Options:\n"
                            "  -h, --help, --help-all  Print this text and exit.\n"
                            "  -v, --version           Print the program's version and exit.\n"
                            "\n"
                            "Qt's standard options are taken too, with one dash or two, among them\n"
                            "-platform NAME[:OPTIONS], -display DISPLAY (X11 only), -style STYLE,\n"
                            "-stylesheet FILE, -reverse, -qwindowgeometry WxH+X+Y and -qwindowtitle TITLE.\n"
                            "Any other argument, or a Qt option that the platform in use does not take,\n"
                            "is refused with status 2. See mandelbrot-vorbel(1).\n";

bool isSet(const char *variable) { return !qEnvironmentVariableIsEmpty(variable); }

void printLines(const QStringList &lines)
{
    QByteArray report;
    for (const QString &line : lines)
        report += QByteArray(ProgramName) + ": " + line.toLocal8Bit() + '\n';
    std::fwrite(report.constData(), 1, static_cast<size_t>(report.size()), stderr);
    std::fflush(stderr);
}

bool writeOut(const char *text)
{
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

// ---- The environment

// Qt (from 6.5) wants UTF-8 characters: where the locale's are not, it takes
// the same locale with UTF-8 for LC_CTYPE, or else C.UTF-8, and says so in
// four lines at every start. Qt reads the locale from the environment when
// the application is made, so the program makes the same choice there
// first, and Qt has nothing to say. The texts look the same either way: Qt
// reads and writes them as UTF-8 in any locale.
void useUtf8Characters()
{
    std::setlocale(LC_ALL, "");
    const char *characters = nl_langinfo(CODESET);
    if (qstricmp(characters, "UTF-8") == 0 || qstricmp(characters, "utf8") == 0)
        return;
    QByteArray language = std::setlocale(LC_CTYPE, nullptr);
    for (const char end : {'.', '@'})
        if (const qsizetype at = language.indexOf(end); at >= 0)
            language.truncate(at);
    for (const QByteArray &name : {language + ".UTF-8", QByteArray("C.UTF-8"), QByteArray("C.utf8")}) {
        if (!std::setlocale(LC_CTYPE, name.constData()))
            continue;
        // LC_ALL would override LC_CTYPE: it goes into every category instead.
        if (const QByteArray all = qgetenv("LC_ALL"); !all.isEmpty()) {
            for (const char *category :
                 {"LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
                qputenv(category, all);
            qunsetenv("LC_ALL");
        }
        qputenv("LC_CTYPE", name);
        return;
    }
}

// A start takes about a dozen descriptors (measured on X11: 11 once the
// window is up, a few more for a moment while the fonts are read). Short of
// them, GLib aborts with a core file; this many leave room for what a
// desktop session adds (its bus, an input method).
constexpr int StartDescriptors = 24;

int freeDescriptors()
{
    std::vector<int> taken;
    while (std::ssize(taken) < StartDescriptors) {
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    for (const int fd : taken)
        ::close(fd);
    return static_cast<int>(taken.size());
}

// A soft limit below the hard one is raised as far as the start needs.
void makeDescriptorsSure()
{
    if (freeDescriptors() == StartDescriptors)
        return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, limit.rlim_cur + StartDescriptors);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (const int free = freeDescriptors(); free < StartDescriptors)
        cannotStart(QStringLiteral("too few file descriptors: %1 more may be opened, and a start needs %2 "
                                   "(see ulimit -n)")
                        .arg(free)
                        .arg(StartDescriptors));
}

// ---- Held messages

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Messages may come from any thread (Qt's own, or work done beside the
// application's construction).
std::mutex heldLock;
QList<HeldMessage> heldMessages;
QtMessageHandler usualHandler = nullptr;
std::terminate_handler usualTerminate = nullptr;

// Qt's multi-line messages set their paragraphs apart with a blank line and
// end with a line break; those fold into one line. A lone line break is no
// part of Qt's layout but of a value quoted in the message, and is escaped.
QString oneLine(const QString &text)
{
    static const QRegularExpression paragraphBreak(QStringLiteral("\\s*\\n\\s*\\n\\s*"));
    QString folded = text.trimmed();
    folded.replace(paragraphBreak, QStringLiteral(" "));
    return folded;
}

QString describe(const HeldMessage &message)
{
    QString text = QStringLiteral("Qt: ");
    if (!message.category.isEmpty() && message.category != "default")
        text += QString::fromLatin1(message.category) + QLatin1String(": ");
    return printable(text + oneLine(message.text), MostLine);
}

QString quoted(QStringView value) { return u'"' + printable(value, MostQuoted) + u'"'; }

// The platform plugins that Qt itself provides: one of them that is not
// found is missing from the installation, not misspelt.
bool isQtsOwnPlatform(const QString &name)
{
    static const QStringList own{"xcb",     "wayland",    "wayland-egl", "eglfs", "linuxfb",
                                 "minimal", "minimalegl", "offscreen",   "vnc",   "vkkhrdisplay"};
    return own.contains(name);
}

// Qt's messages that the report's first line says in other words, and the
// one that advises reinstalling, which is not true of a display that is not
// there or a plugin that is misspelt.
bool isSaidAlready(const HeldMessage &message)
{
    return message.text.startsWith(QLatin1String("Could not find the Qt platform plugin")) ||
           message.text.startsWith(QLatin1String("Could not load the Qt platform plugin")) ||
           message.text.contains(QLatin1String("no Qt platform plugin could be initialized"));
}

constexpr qsizetype ReasonLines = 2;

// Qt 6.8 adds to every failure of its X11 plugin that it needs xcb-cursor.
// Where the plugin went as far as the display, it had it, and the hint is not
// true.
bool isUntrueHint(const HeldMessage &message, const QList<HeldMessage> &messages)
{
    return message.text.contains(QLatin1String("xcb-cursor")) &&
           std::any_of(messages.cbegin(), messages.cend(), [](const HeldMessage &other) {
               return other.text.startsWith(QLatin1String("could not connect to display"));
           });
}

QStringList reasons(const QList<HeldMessage> &messages)
{
    QStringList lines;
    for (const HeldMessage &message : messages)
        if (message.type != QtDebugMsg && !isSaidAlready(message) && !isUntrueHint(message, messages) &&
            lines.size() < ReasonLines)
            lines.append(describe(message));
    return lines;
}

// What failed and what to check, from what Qt said before it gave up.
QString whatFailed(const QList<HeldMessage> &messages)
{
    const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
    static const QRegularExpression xDisplay(QStringLiteral("^could not connect to display ?(.*)$"), dotAll);
    static const QRegularExpression notFound(
        QStringLiteral("^Could not find the Qt platform plugin \"(.*)\" in"), dotAll);
    static const QRegularExpression notLoaded(
        QStringLiteral("^Could not load the Qt platform plugin \"(.*)\" in"), dotAll);
    static const QRegularExpression available(QStringLiteral("Available platform plugins are: (.*)\\.\\s*$"),
                                              dotAll);
    std::optional<QString> display;
    QString missing;
    QString broken;
    QString plugins;
    bool waylandDisplay = false;
    bool framebuffer = false;
    bool drm = false;
    for (const HeldMessage &message : messages) {
        const QString &text = message.text;
        if (const auto match = xDisplay.match(text); match.hasMatch())
            display = match.captured(1);
        if (const auto match = notFound.match(text); match.hasMatch())
            missing = match.captured(1);
        if (const auto match = notLoaded.match(text); match.hasMatch())
            broken = match.captured(1);
        if (const auto match = available.match(text); match.hasMatch())
            plugins = match.captured(1);
        waylandDisplay |= text.contains(QLatin1String("wl_display"));
        framebuffer |= text.contains(QLatin1String("framebuffer"), Qt::CaseInsensitive);
        drm |= text.contains(QLatin1String("DRM"));
    }

    const QString noDisplay = QStringLiteral("no display to show the window on: neither DISPLAY nor "
                                             "WAYLAND_DISPLAY is set; start it in a desktop session, or over "
                                             "ssh with X forwarding (ssh -X)");
    const bool anyDisplaySet = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    if (display && display->isEmpty())
        return anyDisplaySet ? QStringLiteral("no X display: DISPLAY is not set (WAYLAND_DISPLAY is, and "
                                              "-platform wayland would use it)")
                             : noDisplay;
    if (display)
        return QStringLiteral("cannot connect to the X display %1: check that its X server is running and "
                              "lets this user in (DISPLAY or -display, XAUTHORITY)")
            .arg(quoted(*display));
    if (waylandDisplay || broken.startsWith(QLatin1String("wayland"))) {
        if (!anyDisplaySet)
            return noDisplay;
        const QString name =
            isSet("WAYLAND_DISPLAY") ? qEnvironmentVariable("WAYLAND_DISPLAY") : QStringLiteral("wayland-0");
        return QStringLiteral(
                   "cannot connect to the Wayland display %1: check that its compositor is running "
                   "(WAYLAND_DISPLAY, XDG_RUNTIME_DIR)")
            .arg(quoted(name));
    }
    const QString theAvailable = plugins.isEmpty()
                                     ? QStringLiteral("no platform plugin is available")
                                     : QLatin1String("available: ") + printable(plugins, MostLine);
    if (!missing.isEmpty() && isQtsOwnPlatform(missing))
        return QStringLiteral(
                   "Qt's platform plugin %1 is missing (reinstalling Qt's platform plugins may fix "
                   "this); %2")
            .arg(quoted(missing), theAvailable);
    if (!missing.isEmpty())
        return QStringLiteral("there is no Qt platform plugin %1 (see -platform and QT_QPA_PLATFORM); %2")
            .arg(quoted(missing), theAvailable);
    if (framebuffer)
        return QStringLiteral(
            "no framebuffer device to show the window on: check that /dev/fb0, or the "
            "device in QT_QPA_PLATFORM=linuxfb:fb=DEVICE, is there and this user may open it");
    if (drm)
        return QStringLiteral("no DRM device to show the window on: check that /dev/dri/card0 is there and "
                              "this user may open it (group video)");
    if (!broken.isEmpty())
        return QStringLiteral("Qt's platform plugin %1 was found but could not be loaded (a library that it "
                              "needs, or memory; QT_DEBUG_PLUGINS=1 shows which)")
            .arg(quoted(broken));
    const QString platform = QGuiApplication::platformName();
    return platform.isEmpty()
               ? QStringLiteral("Qt gave up setting up the window")
               : QStringLiteral("Qt gave up setting up the window on the platform %1").arg(quoted(platform));
}

QList<HeldMessage> heldSoFar()
{
    const std::lock_guard lock(heldLock);
    return heldMessages;
}

[[noreturn]] void report(const QString &what, const QList<HeldMessage> &messages)
{
    printLines(QStringList{QLatin1String("cannot start: ") + what} + reasons(messages));
    std::_Exit(1);
}

// Reports that the handler of a signal that ends the program writes, made
// beforehand, as such a handler may do no more than write and end.
struct EndReport {
    std::array<char, 2 * (MostLine + 64)> text{};
    volatile std::sig_atomic_t size = 0;

    void set(const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += QByteArray(ProgramName) + ": " + line.toLocal8Bit() + '\n';
        size = 0;
        const std::size_t kept = std::min(static_cast<std::size_t>(bytes.size()), text.size());
        std::memcpy(text.data(), bytes.constData(), kept);
        size = static_cast<std::sig_atomic_t>(kept);
    }
    void write() const
    {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, text.data(), static_cast<std::size_t>(size));
    }
};

// Should Qt end the program at the message just held (QT_FATAL_WARNINGS or
// QT_FATAL_CRITICALS make it fatal, and Qt then aborts), this is the report.
EndReport fatalMessageReport;

// Under a limit on address space (ulimit -v), not every library that the
// start goes through survives an allocation that fails: GLib aborts by
// design, and Qt's own threads may crash on the null pointer. Until the
// window is shown, such an end is reported as what it most likely is.
EndReport shortOfMemoryReport;

constexpr std::array<int, 4> EndingSignals{SIGABRT, SIGSEGV, SIGBUS, SIGTRAP};
std::array<struct sigaction, EndingSignals.size()> usualEndings{};

void onEndingSignal(int signal)
{
    const EndReport &report =
        signal == SIGABRT && fatalMessageReport.size > 0 ? fatalMessageReport : shortOfMemoryReport;
    if (report.size == 0)
        return; // an abort that goes on as usual
    report.write();
    ::_exit(1);
}

void catchEndingSignals()
{
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        shortOfMemoryReport.set(
            {QStringLiteral("cannot start: a library crashed or aborted under the limit of "
                            "%1 MB on address space, most likely for want of memory (see "
                            "ulimit -v)")
                 .arg(space.rlim_cur >> 20)});
    const bool fatalMessages = isSet("QT_FATAL_WARNINGS") || isSet("QT_FATAL_CRITICALS");
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        if (shortOfMemoryReport.size > 0 || (fatalMessages && EndingSignals[i] == SIGABRT))
            ::sigaction(EndingSignals[i], &action, &usualEndings[i]);
        else
            ::sigaction(EndingSignals[i], nullptr, &usualEndings[i]);
}

void restoreEndingSignals()
{
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &usualEndings[i], nullptr);
}

// The setting that would make a message of `type` fatal, if it is set.
const char *fatalSetting(QtMsgType type)
{
    if (type == QtCriticalMsg && isSet("QT_FATAL_CRITICALS"))
        return "QT_FATAL_CRITICALS";
    // Qt 6.4 counts critical messages among the warnings.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isSet("QT_FATAL_WARNINGS"))
        return "QT_FATAL_WARNINGS";
    return nullptr;
}

void prepareFatalMessageReport(const HeldMessage &message)
{
    if (const char *setting = fatalSetting(message.type))
        fatalMessageReport.set(
            {QStringLiteral("cannot start: Qt ended the program at this message, as %1 asks:")
                 .arg(QLatin1String(setting)),
             describe(message)});
    else
        fatalMessageReport.size = 0;
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    HeldMessage message{type, context.category, text};
    // Qt goes on without a thread that it could not start, and then waits
    // for it for ever (its pool of threads, its X connection's reader).
    const bool noThread = text.startsWith(QLatin1String("QThread::start: Thread creation error"));
    if (type == QtFatalMsg || noThread) {
        QList<HeldMessage> messages = heldSoFar();
        messages.append(std::move(message));
        report(noThread ? QStringLiteral("Qt could not start a thread (see ulimit -v and ulimit -u)")
                        : whatFailed(messages),
               messages);
    }
    const std::lock_guard lock(heldLock);
    prepareFatalMessageReport(message);
    heldMessages.append(std::move(message));
}

// Qt's usual handling back, and what was held.
QList<HeldMessage> takeHeldMessages()
{
    qInstallMessageHandler(usualHandler);
    std::set_terminate(usualTerminate);
    restoreEndingSignals();
    const std::lock_guard lock(heldLock);
    return std::exchange(heldMessages, {});
}

// An exception that escapes while the program starts.
[[noreturn]] void onUncaughtException()
{
    QString what = QStringLiteral("an unexpected error");
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc &) {
            what = QStringLiteral("not enough memory (see ulimit -v)");
        } catch (const std::system_error &failure) {
            what = QStringLiteral("out of a system resource (threads or memory): ") +
                   QString::fromLocal8Bit(failure.what());
        } catch (const std::exception &failure) {
            what = printable(QString::fromLocal8Bit(failure.what()), MostLine);
        } catch (...) {}
    }
    cannotStart(what);
}

// ---- Termination signals

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int /*signal*/)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void openStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, as those below it are open.
        if (::open("/dev/null", O_RDWR) != fd)
            std::_Exit(1); // no stream to say so on
    }
    std::signal(SIGPIPE, SIG_IGN);
}

// Qt's options are not known here: the application takes them out of the
// command line later. Single-dash words stay whole (-platform, -reverse), so
// only the program's own options are picked out of it; the rest is Qt's to
// take or refuseOtherArguments()'s to refuse.
std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(arguments);

    QByteArray text;
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        text = HelpText;
    else if (parser.isSet(version))
        text = QByteArray(ProgramName) + ' ' + programVersion + '\n';
    else
        return std::nullopt;
    if (writeOut(text.constData()))
        return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to the standard output: %s\n", ProgramName, std::strerror(error));
    return 1;
}

void prepareEnvironment()
{
    keepScaleDrawable(ProgramName);
    useUtf8Characters();
    makeDescriptorsSure();
}

void holdMessages()
{
    usualHandler = qInstallMessageHandler(holdMessage);
    usualTerminate = std::set_terminate(onUncaughtException);
    catchEndingSignals();
}

std::optional<int> refuseOtherArguments()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return std::nullopt;
    // The start is given up: what Qt said about it is of no more use.
    takeHeldMessages();
    printLines({QStringLiteral("unknown argument %1; see %2 --help")
                    .arg(quoted(arguments.at(1)), QLatin1String(ProgramName))});
    return 2;
}

void cannotStart(const QString &what) { report(what, heldSoFar()); }

void releaseMessages()
{
    // Straight to the usual handler: Qt has weighed each message already, when
    // it was held, and has not made it fatal.
    for (const HeldMessage &message : takeHeldMessages()) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (usualHandler)
            usualHandler(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}

void closeOnTerminationSignals(QWidget &window)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals go on ending the program at once
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char drained[16];
        while (::read(signalPipe[0], drained, sizeof drained) > 0) {}
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace mandel::startup
