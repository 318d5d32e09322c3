#include "app/form1.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// A logout, a Ctrl+C or a hang-up ends the program as its close button
// does: the window closes, every walk still pausing stops, and the program
// exits normally. The signal only writes to a pipe; the event loop does the
// rest.
void closeOnTerminationSignals(QWidget &window)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char drained[16];
        while (::read(signalPipe[0], drained, sizeof drained) > 0) {}
        window.close();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mandelbrot-vorbel"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.MandelbrotVorbel"));

    // main owns the window, so it outlives every walk that is still
    // unwinding when the window closes.
    mandel::Form1 window(mandel::WindowPictures::make());
    closeOnTerminationSignals(window);
    window.show();
    return QApplication::exec();
}
