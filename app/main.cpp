// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/config.h"
#include "app/form1.h"
#include "app/imagetransport.h"
#include "app/scalefactor.h"
#include "app/startup.h"
#include "link/sitelink.h"

#include <QApplication>

#include <future>

using namespace mandel;

int main(int argc, char *argv[])
{
    startup::catchTerminationSignals();
    if (const std::optional<int> answered = startup::answerCommandLine(argc, argv))
        return *answered;

    keepScaleDrawable(startup::ProgramName);
    ImageTransport transport;
    startup::holdMessages();
    // The set pictures are computed while the application connects.
    std::future<WindowImages> images = std::async(std::launch::async, WindowImages::make);
    QApplication app(argc, argv);
    if (const std::optional<int> refused = startup::refuseOtherArguments())
        return *refused;
    QApplication::setApplicationName(QString::fromLatin1(startup::ProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.example.MandelbrotVorbel"));

    Form1 window(WindowPictures::make(images.get()));
    transport.restoreEnvironment(); // the pictures' thread has ended
    startup::closeOnTerminationSignals(window);
    window.show();
    startup::releaseMessages();
    return QApplication::exec();
}
