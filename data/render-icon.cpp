// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the program's icon: as a PNG of the given size (at 16 pixels the
// window icon itself, pixel for pixel; larger sizes draw the same badge
// smoothly) or, given "svg", as the scalable icon drawn from the same discs.
//
// Usage: render-icon SIZE|svg FILE
#include "pictures/setpictures.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr int SmallestSize = 16;
constexpr int MaxSize = 1024;

int writeSvg(const char *program, const char *path)
{
    std::ofstream file(path, std::ios::binary);
    file << mandel::badgeSvg();
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE|svg FILE\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "svg") == 0)
        return writeSvg(argv[0], argv[2]);
    const int size = std::atoi(argv[1]);
    if (size < SmallestSize || size > MaxSize) {
        std::fprintf(stderr, "%s: the size must lie between %d and %d\n", argv[0], SmallestSize, MaxSize);
        return 2;
    }
    if (!mandel::iconPicture(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
