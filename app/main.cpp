#include "app/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mandelbrot-vorbel"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.MandelbrotVorbel"));

    // main owns the window, so it outlives every walk that is still
    // unwinding when the window closes.
    mandel::Form1 window(mandel::WindowPictures::make());
    window.show();
    return QApplication::exec();
}
