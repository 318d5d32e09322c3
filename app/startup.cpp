// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include "app/config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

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

// ---- Termination signals

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int /*signal*/)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// ---- Text from outside (Qt's messages, which quote DISPLAY, the platform's
// name or a path, and the command line) as one printable line

// Control characters as C escapes: a newline in DISPLAY or an ESC in an
// argument can neither break the line nor reach the terminal.
QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += QStringLiteral("\\x%1").arg(uint{c.unicode()}, 2, 16, QChar(u'0'));
        }
    }
    return out;
}

// Qt's multi-line messages set their paragraphs apart with a blank line and
// end with a line break; those fold into one line. A lone line break is no
// part of Qt's layout but of a value quoted in the message, and is escaped.
QString oneLine(const QString &text)
{
    static const QRegularExpression paragraphBreak(QStringLiteral("\\s*\\n\\s*\\n\\s*"));
    QString folded = text.trimmed();
    folded.replace(paragraphBreak, QStringLiteral(" "));
    return escaped(folded);
}

void printLines(const QStringList &lines)
{
    QByteArray report;
    for (const QString &line : lines)
        report += QByteArray(ProgramName) + ": " + line.toLocal8Bit() + '\n';
    std::fwrite(report.constData(), 1, static_cast<size_t>(report.size()), stderr);
    std::fflush(stderr);
}

// ---- Held messages

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// What Qt logged just before it gave up says why (the X connection that
// failed, the plugin that did not load, the framebuffer that is missing);
// this many of those lines go with its fatal message.
constexpr qsizetype ReasonLines = 3;

// Messages may come from any thread (Qt's own, or work done beside the
// application's construction).
std::mutex heldLock;
QList<HeldMessage> heldMessages;
QtMessageHandler usualHandler = nullptr;

QString describe(const HeldMessage &message)
{
    QString text = oneLine(message.text);
    if (message.category.isEmpty() || message.category == "default")
        return text;
    return escaped(QString::fromLatin1(message.category)) + QLatin1String(": ") + text;
}

[[noreturn]] void giveUp(const QString &fatal)
{
    QStringList lines;
    {
        const std::lock_guard lock(heldLock);
        for (auto message = heldMessages.crbegin();
             message != heldMessages.crend() && lines.size() < ReasonLines; ++message)
            if (message->type != QtDebugMsg)
                lines.prepend(describe(*message));
    }
    lines.append(QLatin1String("cannot start: ") + oneLine(fatal));
    printLines(lines);
    std::_Exit(1);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        giveUp(text);
    const std::lock_guard lock(heldLock);
    heldMessages.append({type, context.category, text});
}

QList<HeldMessage> takeHeldMessages()
{
    qInstallMessageHandler(usualHandler);
    const std::lock_guard lock(heldLock);
    return std::exchange(heldMessages, {});
}

bool writeOut(const char *text)
{
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

} // namespace

void catchTerminationSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void closeOnTerminationSignals(QWidget &window)
{
    if (signalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char drained[16];
        while (::read(signalPipe[0], drained, sizeof drained) > 0) {}
        window.close();
    });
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

void holdMessages() { usualHandler = qInstallMessageHandler(holdMessage); }

std::optional<int> refuseOtherArguments()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return std::nullopt;
    // The start is given up: what Qt said about it is of no more use.
    takeHeldMessages();
    printLines({QStringLiteral("unknown argument \"%1\"; see %2 --help")
                    .arg(escaped(arguments.at(1)), QLatin1String(ProgramName))});
    return 2;
}

void releaseMessages()
{
    for (const HeldMessage &message : takeHeldMessages()) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace mandel::startup
