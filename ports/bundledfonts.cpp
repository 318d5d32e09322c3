// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows and the browser have neither of the two faces that the window is
// laid out for, which Debian's font packages give on Linux: the program
// carries them as resources (ports/CMakeLists.txt) and adds them to Qt's
// font database as soon as the application exists, before any widget asks
// for a font.
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {

void addBundledFaces()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return; // no fonts without a GUI application (the core's tests)
    const QDir folder(QStringLiteral(":/fonts"));
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString &file : files)
        QFontDatabase::addApplicationFont(folder.filePath(file));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(addBundledFaces)
