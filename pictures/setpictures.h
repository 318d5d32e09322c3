// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The fixed pictures of the window: the colour and the grey escape-time
// pictures of the set, the sight and the window icon.
//
// Both set pictures sample the same 396 x 396 points c = (g(j), g(k)) with
// g(k) = -2 + 4k/396 in float arithmetic (quotient rounded, then the sum), the
// imaginary part growing downwards; the set is symmetric about the real axis,
// so the picture looks the same as one drawn with it growing upwards.
//
// The escape count of a sample iterates z -> z^2 + c from 0 in DOUBLE
// precision but tests the squared modulus after rounding it to FLOAT: m >= 4
// escapes (4 itself included), at most 100 steps. This grid and this
// precision are not those of the walk on the canvas, so a sample and the point
// that a press at the same pixel selects can differ by a grid step or two.
//
// All samples share one count table, so the orbits are iterated once for both
// pictures. The program does not draw them: render-pictures does when the
// program is built, and the program carries the result (carriedpictures.h).
#pragma once

#include "explorer/rules.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace mandel {

inline constexpr int SampleCount = 396; // samples per row and per column

// The frame lines of the pictures: the colour picture's top row and left
// column are dark, its right column light; the grey picture's right column is
// a light grey level.
inline constexpr QRgb DarkFrame = 0xff3f3f3f;  // (63, 63, 63)
inline constexpr QRgb LightFrame = 0xffcfd0c2; // (207, 208, 194)
inline constexpr int GreyFrame = 221;

// A colour of the rules as Qt's opaque colour value.
inline constexpr QRgb toQRgb(Rgb c) { return qRgb(c.red, c.green, c.blue); }

struct Escape {
    std::int16_t count = 0; // 1..100
    bool escaped = false;
    friend constexpr bool operator==(const Escape &, const Escape &) = default;
};

// g(k) for k = 0..395.
float gridValue(int k);

// The escape count of the sample c = (cr, ci), one sample at a time.
Escape escapeCount(float cr, float ci);

// Escape counts of all samples, row k = 0..395 after row, column j within a
// row: the count of sample (j, k) is at k * SampleCount + j.
class SampleCounts
{
public:
    SampleCounts(); // computes every sample
    Escape at(int j, int k) const;

private:
    std::vector<std::int16_t> m_counts; // 0 for a sample that does not escape
};

QImage colourSetPicture(const SampleCounts &samples); // 398 x 397, RGB
QImage greySetPicture(const SampleCounts &samples);   // 397 x 396, grey levels
QImage sightPicture();                                // 32 x 32 with transparency
QImage windowIcon();                                  // 16 x 16, 16 colours
// The window icon's badge drawn smoothly at size x size, for the desktop's
// larger icons.
QImage badgeIcon(int size);

// The icon at size x size: the window icon itself at 16, the badge above.
QImage iconPicture(int size);
// The badge as an SVG document, written from the same discs and colours, for
// the desktop's scalable icon.
std::string badgeSvg();

// The grey level of a sample.
int greyLevel(Escape e);

} // namespace mandel
