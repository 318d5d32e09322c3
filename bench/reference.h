// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reference window the benchmark compares the program with. It puts two
// pictures of the program's sizes at the program's places (app/layout.h);
// their content is a cheap pattern that needs no computing to speak of and
// that the benchmark can recognise on the screen.
#pragma once

#include "app/layout.h"

#include <QImage>

namespace bench {

using namespace mandel::layout;

inline constexpr QPoint TextAt = Label6Rect.topLeft(); // the reference's line of text, if it shows one

inline constexpr char ReferenceTitle[] = "Reference window";

inline QImage referenceColourPicture()
{
    QImage image(Picture1Area.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff);
    }
    return image;
}

inline QImage referenceGreyPicture()
{
    QImage image(Picture2Area.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = static_cast<uchar>((x + 2 * y) & 0xff);
    }
    return image;
}

} // namespace bench
