// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start: make the application, show the window, run the loop.
// Around that, only what a user meets: --help and --version answered and an
// unknown argument refused without a display; no display at all said in one
// line; any other failure of Qt to start told in one line with Qt's own first
// reason, status 1 and no core (each where the user reads it: tell.h);
// closed standard streams and a broken pipe; a logout, Ctrl+C or hang-up
// closing the window, unless it was ignored when the program started
// (nohup); a scale that the Qt in use cannot draw (scalefactor.h).
// Everything else is left to Qt.
#include "app/canvas.h"
#include "app/config.h"
#include "app/form1.h"
#include "app/scalefactor.h"
#include "app/tell.h"
#include "facts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#if defined(Q_OS_UNIX) && !defined(Q_OS_WASM)
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace mandel;

namespace {

constexpr char ProgramName[] = "mandelbrot-vorbel";

// %1 is the pause of a walk in seconds.
constexpr char HelpText[] = "Usage: mandelbrot-vorbel [options]\n"
                            "Shows how the Mandelbrot set arises: press a point of the left picture and\n"
                            "the program walks its orbit, one step every %1 s. It reads and writes no\n"
                            "files.\n"
                            "\n"
                            "Options:\n"
                            "  -h, --help, --help-all  Print this text and exit.\n"
                            "  -v, --version           Print the program's version and exit.\n"
                            "\n"
                            "Qt's standard options are taken too, with one dash or two, among them\n"
#ifdef Q_OS_WIN // neither X11 nor a manual page there
                            "-platform NAME[:OPTIONS], -style STYLE, -stylesheet FILE, -reverse,\n"
                            "-qwindowgeometry WxH+X+Y and -qwindowtitle TITLE.\n"
                            "Any other argument, or a Qt option that the platform in use does not take,\n"
                            "is refused with status 2.\n";
#else
                            "-platform NAME[:OPTIONS], -display DISPLAY (X11 only), -style STYLE,\n"
                            "-stylesheet FILE, -reverse, -qwindowgeometry WxH+X+Y and -qwindowtitle TITLE.\n"
                            "Any other argument, or a Qt option that the platform in use does not take,\n"
                            "is refused with status 2. See mandelbrot-vorbel(1).\n";
#endif

// Text from outside (an argument, one of Qt's messages, which may quote
// DISPLAY) as one line of standard error: control characters escaped, so
// that none reaches the terminal, and cut to what a terminal shows on a line
// or two.
QString printable(const QString &text)
{
    constexpr qsizetype MostShown = 200;
    QString shown;
    for (const QChar c : text.left(MostShown))
        shown += c.category() == QChar::Other_Control
                     ? QStringLiteral("\\x%1").arg(uint{c.unicode()}, 2, 16, QChar(u'0'))
                     : QString(c);
    return text.size() > MostShown ? shown + QLatin1String("...") : shown;
}

void say(const QString &line)
{
    tell(Said::Trouble, QLatin1String(ProgramName) + QLatin1String(": ") + line + u'\n');
}

[[noreturn]] void cannotStart(const QString &reason)
{
    say(QLatin1String("cannot start: ") + reason);
    std::_Exit(1);
}

int refuse(const QString &argument)
{
    say(QStringLiteral("unknown argument \"%1\"; see %2 --help").arg(printable(argument), ProgramName));
    return 2;
}

// ---- The command line, read before the application is made, as --help and
// an unknown argument must be answered where there is no display. Qt's own
// options, as Qt documents them for the application and the X11 platform,
// are known here so that they can be told from anything else; the
// application takes them out of the command line itself.

void addOptions(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const char *withValue :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
          "qwindowtitle", "session", "qmljsdebugger", "style", "stylesheet", "display", "geometry", "name",
          "title", "icon", "visual"})
        parser.addOption({QString::fromLatin1(withValue), {}, QStringLiteral("value")});
    for (const char *flag : {"reverse", "widgetcount", "nograb", "dograb"})
        parser.addOption({QString::fromLatin1(flag), {}});
}

// The status to end with at once, if the command line asks for it.
std::optional<int> answer(const QCommandLineParser &parser, const QStringList &arguments, bool parsed)
{
    QString text;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        text = QString::fromLatin1(HelpText).arg(QLatin1String(facts::StepPauseSeconds));
    else if (parser.isSet(QStringLiteral("version")))
        text = QLatin1String(ProgramName) + u' ' + QLatin1String(programVersion) + u'\n';
    if (!text.isEmpty()) {
        if (tell(Said::Answer, text))
            return 0;
        say(QStringLiteral("cannot write to the standard output: ") + qt_error_string(errno));
        return 1;
    }
    // The first option that is neither the program's nor Qt's, or that
    // gives its value after "=" where Qt takes it only as the next argument.
    for (const QString &argument : arguments.mid(1)) {
        const QString option = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const QString name = option.section(u'=', 0, 0);
        if (argument.startsWith(u'-') &&
            (parser.unknownOptionNames().contains(name) ||
             (option.contains(u'=') && name != QLatin1String("style") &&
              name != QLatin1String("stylesheet") && name != QLatin1String("qmljsdebugger"))))
            return refuse(argument);
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(parser.positionalArguments().constFirst());
    if (!parsed) // an option that wants a value came last
        return refuse(arguments.constLast());
    return std::nullopt;
}

// Whether Qt has a display to try: one set for X11 or Wayland, or a platform
// chosen, which may need none.
bool hasDisplay(const QCommandLineParser &parser)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_WASM) // X11 or Wayland
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || parser.isSet(QStringLiteral("platform")) ||
           parser.isSet(QStringLiteral("display"));
#else
    Q_UNUSED(parser);
    return true;
#endif
}

// ---- Qt's messages while the window is being set up are held back, as
// the first of them is the reason should Qt give up (no display, a refused
// one, a platform plugin that is not there). Once the window is shown they
// go on to Qt's own handling as they came. Where QT_FATAL_WARNINGS or
// QT_FATAL_CRITICALS asks Qt to abort at a message, nothing is held.

struct HeldMessage {
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    const char *category; // Qt's categories are static names
    QString text;
};

std::mutex heldLock; // Qt's own threads may have something to say
QList<HeldMessage> heldMessages;
QtMessageHandler qtHandler = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt 6.5 and later say in four lines that they use UTF-8 characters
    // where the locale's are not; the texts are the same either way.
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Detected locale \"")))
        return;
    const std::lock_guard lock(heldLock);
    if (type == QtFatalMsg) {
        const auto reason =
            std::find_if(heldMessages.cbegin(), heldMessages.cend(), [](const HeldMessage &m) {
                return m.type == QtWarningMsg || m.type == QtCriticalMsg;
            });
        cannotStart(printable((reason == heldMessages.cend() ? text : reason->text).simplified()));
    }
    heldMessages.append({type, context.file, context.line, context.function, context.category, text});
}

void holdMessages()
{
    if (qEnvironmentVariableIsEmpty("QT_FATAL_WARNINGS") && qEnvironmentVariableIsEmpty("QT_FATAL_CRITICALS"))
        qtHandler = qInstallMessageHandler(holdMessage);
}

void passHeldMessages()
{
    if (!qtHandler)
        return;
    qInstallMessageHandler(qtHandler);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage &m : std::as_const(heldMessages))
        qtHandler(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    heldMessages.clear();
}

// ---- Standard streams and signals

#if defined(Q_OS_UNIX) && !defined(Q_OS_WASM)
// Descriptors 0, 1 and 2 are opened on /dev/null where they are closed, so
// that nothing the program opens takes their place; a write to a broken
// pipe fails instead of ending the program, as Qt itself has it once it
// starts a process (it gives the process SIGPIPE as usual).
void openStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDWR) != fd)
            std::_Exit(1); // no stream to say so on
    std::signal(SIGPIPE, SIG_IGN);
}

int signalPipe[2] = {-1, -1};

void onEndingSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// A logout, Ctrl+C or hang-up closes the window as its close button does;
// one that comes earlier, while the window is being made, ends the program at
// once, as it ends any program. A signal that was ignored when the program
// started (nohup, a background job) stays ignored.
void closeOnEndingSignals(QWidget &window)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {}
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction given {};
        if (::sigaction(signal, nullptr, &given) == 0 && given.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}
#else
void openStandardStreams() {}
void closeOnEndingSignals(QWidget &) {}
#endif

} // namespace

int main(int argc, char *argv[])
{
    openStandardStreams();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    addOptions(parser);
    const bool parsed = parser.parse(arguments);
    if (const std::optional<int> status = answer(parser, arguments, parsed))
        return *status;
    if (!hasDisplay(parser)) {
        say(QStringLiteral(
            "cannot start: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it in a "
            "desktop session, or over ssh with X forwarding (ssh -X)"));
        return 1;
    }

    keepScaleDrawable(ProgramName);
    holdMessages();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(facts::AppId));
    // What Qt has left of the command line: an option that the platform in
    // use does not take (-display on Wayland), or one in a form Qt does not.
    if (QApplication::arguments().size() > 1)
        return refuse(QApplication::arguments().at(1));

    const WindowPictures pictures = WindowPictures::load();
    if (pictures.colourSet.isNull() || pictures.greySet.isNull() || pictures.sight.isNull())
        cannotStart(QStringLiteral("not enough memory for the window's pictures"));
    Form1 window(pictures);
    if (window.Picture1->surface().isNull() || window.Picture2->surface().isNull())
        cannotStart(QStringLiteral("not enough memory for the window's canvases"));
#ifdef Q_OS_WASM
    // The page's screen is the window's client area, which the window fills,
    // without the frame and title bar that the browser's platform would draw.
    window.showFullScreen();
#else
    window.show();
#endif
    passHeldMessages();
    closeOnEndingSignals(window);
    const int status = QApplication::exec();
    // Qt's Wayland client can hang for good in its own teardown: when its
    // event threads are stopped at the wrong moment, one of them waits for a
    // read of the connection that the other prepared and will never do. The
    // window is closed and nothing is left to save, so the program ends
    // here, its streams flushed, without that teardown.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
