// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the fixed pictures from the rules, when the program is built, for the
// program to carry and the desktop to show:
//   colour, grey, sight  the two set pictures and the sight, as PNG
//   SIZE                 the icon at SIZE x SIZE pixels, as PNG (at 16 pixels
//                        the window icon itself, pixel for pixel; larger
//                        sizes draw the same badge smoothly)
//   svg                  the scalable icon, drawn from the same discs
//
// Usage: render-pictures colour|grey|sight|SIZE|svg FILE
#include "pictures/setpictures.h"

#include <QImage>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr int SmallestSize = 16;
constexpr int MaxSize = 1024;

// The same picture with a colour table of its own colours, which a PNG holds
// as a palette: smaller, and quicker to read when the program starts, than
// full colour. A picture of more than 256 colours, or with transparency, is
// left as it is.
QImage withPalette(const QImage &picture)
{
    if (picture.hasAlphaChannel())
        return picture;
    QList<QRgb> table;
    QImage indexed(picture.size(), QImage::Format_Indexed8);
    for (int y = 0; y < picture.height(); ++y) {
        uchar *line = indexed.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            qsizetype index = table.indexOf(colour);
            if (index < 0) {
                if (table.size() == 256)
                    return picture;
                index = table.size();
                table.append(colour);
            }
            line[x] = static_cast<uchar>(index);
        }
    }
    indexed.setColorTable(table);
    return indexed;
}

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
        std::fprintf(stderr, "usage: %s colour|grey|sight|SIZE|svg FILE\n", argv[0]);
        return 2;
    }
    const char *what = argv[1];
    if (std::strcmp(what, "svg") == 0)
        return writeSvg(argv[0], argv[2]);
    QImage picture;
    if (std::strcmp(what, "colour") == 0) {
        picture = withPalette(mandel::colourSetPicture(mandel::SampleCounts()));
    } else if (std::strcmp(what, "grey") == 0) {
        picture = withPalette(mandel::greySetPicture(mandel::SampleCounts()));
    } else if (std::strcmp(what, "sight") == 0) {
        picture = mandel::sightPicture();
    } else {
        const int size = std::atoi(what);
        if (size < SmallestSize || size > MaxSize) {
            std::fprintf(stderr, "%s: not a picture's name, nor a size between %d and %d: %s\n", argv[0],
                         SmallestSize, MaxSize, what);
            return 2;
        }
        picture = mandel::iconPicture(size);
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
