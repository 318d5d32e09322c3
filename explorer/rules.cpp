// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "explorer/rules.h"

#include <algorithm>
#include <cmath>

namespace mandel {

namespace {

// Works from the floor, so negative values need no case of their own: -2.5 has floor -3 and
// fraction 0.5, and since -3 is odd the result is -2, while 2.5 stays at 2.
template <typename T> T roundTiesToEven(T v)
{
    const T below = std::floor(v);
    const T fraction = v - below; // exact: v and below share their magnitude
    if (fraction < T(0.5))
        return below;
    if (fraction > T(0.5))
        return below + T(1);
    // fmod keeps the sign of its first argument, so an odd negative floor gives -1; testing
    // against 0 covers both signs.
    return std::fmod(below, T(2)) == T(0) ? below : below + T(1);
}

} // namespace

float roundHalfEven(float v) { return roundTiesToEven(v); }

double roundHalfEven(double v) { return roundTiesToEven(v); }

// The rounded value must fit in 16 bits, as converting a larger one is undefined.
std::int16_t toInt16(float v) { return static_cast<std::int16_t>(roundHalfEven(v)); }

PlanePoint pressToPlane(float x, float y, float w, float h)
{
    const double re = static_cast<double>(x) / static_cast<double>(w) * 4.0 - 2.0;
    const double im = 2.0 - static_cast<double>(y) / static_cast<double>(h) * 4.0;
    return {static_cast<float>(re), static_cast<float>(im)};
}

float plotUnit(float h) { return h / 4.0f; }

PixelPoint planeToPixel(float re, float im, float unit, float h)
{
    const float s = re + 2.0f;
    const float p = s * unit;
    const float t = im + 2.0f;
    const float q = t * unit;
    const float rowFromBottom = roundHalfEven(q);
    // Rounding comes before the flip, so a tie goes to the even distance from the bottom, not the
    // even row: with h = 397 and im = 0, q is 198.5, which rounds to 198 and gives row 199.
    return {roundHalfEven(p), h - rowFromBottom};
}

CircleShape escapeCircle(float w, float h)
{
    const float halfHeight = h / 2.0f;
    return {w / 2.0f, halfHeight, halfHeight - 1.0f};
}

// Expects n not to be negative, since % keeps its sign; 14 gives 15 and 15 wraps to 1.
int escapeIndex(std::int16_t n) { return n % 15 + 1; }

Rgb countColour(std::int16_t stepCount, bool escaped)
{
    return escaped ? Palette16[static_cast<std::size_t>(escapeIndex(stepCount))] : Palette16[0];
}

Rgb stepColour(std::int16_t k)
{
    // Computed in int and wrapped before narrowing: k = 24 gives red 260 % 256 = 4.
    const auto component = [k](int factor, int offset) {
        return static_cast<std::uint8_t>((factor * k + offset) % 256);
    };
    return {component(10, 20), component(15, 50), component(7, 100)};
}

std::string colourName(Rgb colour)
{
    for (std::size_t i = 0; i < Palette16.size(); ++i)
        if (Palette16[i] == colour)
            return Palette16Names[i];
    return {};
}

namespace {

// Relative luminance of an sRGB colour, each channel linearised first.
double luminance(Rgb c)
{
    const auto linear = [](std::uint8_t channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

constexpr double ReadableContrast = 3.0;
constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};

} // namespace

double contrastRatio(Rgb a, Rgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
    // Argument order does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readableOn(Rgb background, Rgb wanted)
{
    if (contrastRatio(wanted, background) >= ReadableContrast)
        return wanted;
    // A tie goes to black.
    return contrastRatio(Black, background) >= contrastRatio(White, background) ? Black : White;
}

std::string countText(std::int16_t n) { return " " + std::to_string(n); }

OrbitStep orbitStep(float x, float y, float cReal, float cImag)
{
    const float xx = x * x;
    const float yy = y * y;
    const float difference = xx - yy;
    const float nextX = difference + cReal;
    const float twoX = 2.0f * x;
    // Doubling x is exact short of overflow, so this product is the only rounding in 2xy.
    const float twoXY = twoX * y;
    const float nextY = twoXY + cImag;
    return {nextX, nextY, squaredModulus(nextX, nextY)};
}

float squaredModulus(float re, float im)
{
    const float reSquared = re * re;
    const float imSquared = im * im;
    return reSquared + imSquared;
}

} // namespace mandel
