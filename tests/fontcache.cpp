// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fills the tests' own font cache before any test starts: fontconfig writes
// it on the first look at the fonts, and programs that all find it empty at
// once (a window manager and the program on a new desktop) can stall
// past a test's start-up bound doing so.
//
// On Linux it also holds the tests to their own fonts, which it is given the
// same environment as every other test to check: fontconfig reads the tests'
// configuration, keeps its cache in the tests' folder, and finds the tests'
// faces and no other. Any of those broken, text widths would again depend on
// the machine, and this test fails.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QStringList families = QFontDatabase::families();
    if (families.isEmpty()) {
        std::fputs("fontcache: Qt finds no font at all\n", stderr);
        return 1;
    }
#ifdef TEST_FONTS_CONF
    bool held = true;
    const QString configuration = qEnvironmentVariable("FONTCONFIG_FILE");
    if (configuration != QStringLiteral(TEST_FONTS_CONF)) {
        std::fprintf(stderr, "fontcache: FONTCONFIG_FILE is \"%s\", not the tests' configuration %s\n",
                     qPrintable(configuration), TEST_FONTS_CONF);
        held = false;
    }
    const QStringList cached =
        QDir(QStringLiteral(TEST_FONT_CACHE)).entryList({QStringLiteral("*cache-*")}, QDir::Files);
    if (cached.isEmpty()) {
        std::fprintf(stderr, "fontcache: fontconfig wrote no cache in the tests' folder %s\n",
                     TEST_FONT_CACHE);
        held = false;
    }
    // Qt lists fontconfig's generic names beside the faces it finds.
    for (const char *generic : {"Monospace", "Sans Serif", "Serif"})
        families.removeAll(QLatin1String(generic));
    families.sort();
    const QStringList wanted = QStringLiteral(TEST_FONT_FAMILIES).split(u',');
    if (families != wanted) {
        std::fprintf(stderr, "fontcache: the fonts found are \"%s\", not the tests' faces \"%s\" in %s\n",
                     qPrintable(families.join(QStringLiteral("\", \""))),
                     qPrintable(wanted.join(QStringLiteral("\", \""))), TEST_FONT_DIR);
        held = false;
    }
    if (!held)
        return 1;
#endif
    return 0;
}
