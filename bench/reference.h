// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the benchmark knows of the window it measures, and the reference
// window it compares the program with.
//
// The program is measured from outside, through the pixels its window shows,
// so the positions of the two drawing areas and of the step label are written
// down here in window pixels. The reference window puts two pictures of the
// same sizes at the same places; their content is a cheap pattern that needs
// no computing to speak of and that the benchmark can recognise on the screen.
#pragma once

#include <QImage>

namespace bench {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int WindowWidth = 801;
inline constexpr int WindowHeight = 532;
inline constexpr Rect LeftArea{2, 2, 398, 397};    // drawing area of the colour picture
inline constexpr Rect RightArea{402, 2, 397, 396}; // drawing area of the grey picture
inline constexpr Rect StepLabel{552, 408, 41, 25};
inline constexpr Rect TextAt{8, 512, 0, 0}; // the reference's line of text, if it shows one

inline constexpr char ReferenceTitle[] = "Reference window";

inline QImage referenceColourPicture()
{
    QImage image(LeftArea.width, LeftArea.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff);
    }
    return image;
}

inline QImage referenceGreyPicture()
{
    QImage image(RightArea.width, RightArea.height, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = static_cast<uchar>((x + 2 * y) & 0xff);
    }
    return image;
}

} // namespace bench
