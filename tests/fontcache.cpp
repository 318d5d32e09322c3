// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fills the tests' own font cache before any test starts: fontconfig writes
// it on the first look at the fonts, and programs that all find it empty at
// once (a window manager and the program on a new desktop) can stall past a
// test's start-up bound doing so.
#include <QFontDatabase>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    return QFontDatabase::families().isEmpty() ? 1 : 0;
}
