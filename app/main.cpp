// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/config.h"
#include "app/form1.h"
#include "app/imagetransport.h"

#include <QApplication>
#include <QList>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace {

constexpr char ProgramName[] = "mandelbrot-vorbel";

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// A logout, a Ctrl+C or a hang-up ends the program as its close button
// does. The handlers go in before anything else, so a signal that comes
// while the program is still starting waits in the pipe until the event
// loop runs, and then closes the window too.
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

// While the display is being opened, Qt's messages are held back. If it
// cannot be opened, Qt gives up with a fatal message and an abort; that
// becomes one line naming the display and status 1. Once it is open, the
// held messages go on as usual.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler usualHandler = nullptr;

void noDisplay()
{
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (display && *display)
        std::fprintf(stderr, "%s: cannot open the display \"%s\"\n", ProgramName, display);
    else if (wayland && *wayland)
        std::fprintf(stderr, "%s: cannot open the Wayland display \"%s\"\n", ProgramName, wayland);
    else
        std::fprintf(stderr, "%s: no display to open: DISPLAY is not set\n", ProgramName);
    std::fflush(stderr);
    std::_Exit(1);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        noDisplay();
    heldMessages.append({type, context.category, text});
}

void releaseMessages()
{
    qInstallMessageHandler(usualHandler);
    for (const HeldMessage &message : std::as_const(heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
}

// The program has no command line but these two; everything else is
// ignored. Returns true when the program has answered and should end.
bool answeredCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: %s [--help | --version]\n"
                        "Shows how the Mandelbrot set arises: press a point of the left picture and\n"
                        "the program walks its orbit, one step every 0.2 s. It takes no other options\n"
                        "and reads or writes no files.\n",
                        ProgramName);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", ProgramName, mandel::programVersion);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    catchTerminationSignals();
    if (answeredCommandLine(argc, argv))
        return 0;

    mandel::ImageTransport transport;
    // The set pictures are computed while the application connects.
    std::future<mandel::WindowImages> images = std::async(std::launch::async, mandel::WindowImages::make);

    usualHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    releaseMessages();
    QApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(mandel::programVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.example.MandelbrotVorbel"));

    mandel::Form1 window(mandel::WindowPictures::make(images.get()));
    transport.restoreEnvironment(); // the pictures' thread has ended
    closeOnTerminationSignals(window);
    window.show();
    return QApplication::exec();
}
