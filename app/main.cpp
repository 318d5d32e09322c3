// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/config.h"
#include "app/form1.h"
#include "app/scalefactor.h"
#include "app/startup.h"
#include "link/sitelink.h"

#include <QApplication>

using namespace mandel;

int main(int argc, char *argv[])
{
    startup::catchTerminationSignals();
    if (const std::optional<int> answered = startup::answerCommandLine(argc, argv))
        return *answered;

    keepScaleDrawable(startup::ProgramName);
    startup::holdMessages();
    QApplication app(argc, argv);
    if (const std::optional<int> refused = startup::refuseOtherArguments())
        return *refused;
    QApplication::setApplicationName(QString::fromLatin1(startup::ProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.example.MandelbrotVorbel"));
    const DetachedOpener pageOpener;

    Form1 window(WindowPictures::make());
    startup::closeOnTerminationSignals(window);
    window.show();
    startup::releaseMessages();
    return QApplication::exec();
}
