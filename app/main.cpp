// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/canvas.h"
#include "app/config.h"
#include "app/form1.h"
#include "app/imagetransport.h"
#include "app/startup.h"
#include "link/sitelink.h"

#include <QApplication>

#include <future>
#include <system_error>

using namespace mandel;

namespace {

// The set pictures are computed while the application connects, on a
// thread of their own; where none can be started, on this thread once they
// are needed.
std::future<WindowImages> imagesBeside()
{
    try {
        return std::async(std::launch::async, WindowImages::make);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, WindowImages::make);
    }
}

WindowPictures wholePictures(WindowImages images)
{
    WindowPictures pictures = WindowPictures::make(std::move(images));
    if (pictures.colourSet.isNull() || pictures.greySet.isNull() || pictures.sight.isNull())
        startup::cannotStart(QStringLiteral("not enough memory for the window's pictures (see ulimit -v)"));
    return pictures;
}

} // namespace

int main(int argc, char *argv[])
{
    startup::openStandardStreams();
    if (const std::optional<int> answered = startup::answerCommandLine(argc, argv))
        return *answered;
    startup::prepareEnvironment();

    ImageTransport transport;
    startup::holdMessages();
    std::future<WindowImages> images = imagesBeside();
    QApplication app(argc, argv);
    if (const std::optional<int> refused = startup::refuseOtherArguments())
        return *refused;
    QApplication::setApplicationName(QString::fromLatin1(startup::ProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.example.MandelbrotVorbel"));

    Form1 window(wholePictures(images.get()));
    transport.restoreEnvironment(); // the pictures' thread has ended
    if (window.Picture1->surface().isNull() || window.Picture2->surface().isNull())
        startup::cannotStart(QStringLiteral("not enough memory for the window's canvases (see ulimit -v)"));
    window.show();
    startup::releaseMessages();
    startup::closeOnTerminationSignals(window);
    return QApplication::exec();
}
