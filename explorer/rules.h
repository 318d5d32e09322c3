// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The numeric rules shared by the orbit explorer.
//
// The left picture stands for the square of the complex plane with real and
// imaginary parts from -2 to 2, the real part growing to the right and the
// imaginary part upwards. Two maps link the canvas and the plane, and they are
// deliberately not inverses of each other:
//
//  - a press selects c by pressToPlane, which divides x by the canvas WIDTH and
//    y by its HEIGHT, evaluated in double precision and rounded once to float;
//  - a walk draws the orbit by planeToPixel, which scales both axes by the
//    canvas height only (plotUnit = H / 4) in float arithmetic.
//
// On the 398 x 397 canvas the round trip gives back y exactly, and x for the
// left half but x - 1 from column 199 on (198.5 rounds to the even 198).
//
// Precision: every float operation below is a separate statement so that each
// product, sum and difference is rounded to 32 bits; the build forbids fused
// multiply-add. Every fractional-to-whole conversion goes through
// roundHalfEven (nearest, ties to even); nothing is truncated.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <string>

// Each float and double operation must be evaluated in its own type, as on
// every 64-bit processor; x87 arithmetic, the default of 32-bit x86
// compilers, is wider (the build asks for SSE2 arithmetic there).
static_assert(FLT_EVAL_METHOD == 0, "float and double arithmetic must round to their own type");

namespace mandel {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const Rgb &, const Rgb &) = default;
};

struct PlanePoint {
    float re = 0.0f;
    float im = 0.0f;
};

// A canvas position in pixels; whole numbers where a rule says so.
struct PixelPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct CircleShape {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
};

// Nearest whole number, an exact half going to the even neighbour. Does not
// depend on the floating-point environment's rounding mode.
float roundHalfEven(float v);
double roundHalfEven(double v);
// roundHalfEven, then the whole number as a 16-bit count or pixel value.
std::int16_t toInt16(float v);

// The point c selected by a press at (x, y) on a canvas of size w x h.
PlanePoint pressToPlane(float x, float y, float w, float h);

// Pixels per plane unit of a walk's drawing: h / 4.
float plotUnit(float h);

// The pixel of the left canvas at which a walk draws the plane point (re, im).
PixelPoint planeToPixel(float re, float im, float unit, float h);

// The circle drawn at the start of every walk: centre (w / 2, h / 2), radius
// h / 2 - 1. It is drawn as stated, not as the image of |z| = 2.
CircleShape escapeCircle(float w, float h);

inline constexpr std::array<Rgb, 16> Palette16 = {{
    {0, 0, 0},       //  0 black
    {0, 0, 128},     //  1 dark blue
    {0, 128, 0},     //  2 dark green
    {0, 128, 128},   //  3 dark cyan
    {128, 0, 0},     //  4 dark red
    {128, 0, 128},   //  5 dark magenta
    {128, 128, 0},   //  6 olive
    {192, 192, 192}, //  7 light grey
    {128, 128, 128}, //  8 grey
    {0, 0, 255},     //  9 blue
    {0, 255, 0},     // 10 green
    {0, 255, 255},   // 11 cyan
    {255, 0, 0},     // 12 red
    {255, 0, 255},   // 13 magenta
    {255, 255, 0},   // 14 yellow
    {255, 255, 255}, // 15 white
}};

// What each colour of Palette16 is called, in the program's language, for
// those who cannot see it.
inline constexpr std::array<const char *, 16> Palette16Names = {{
    "nero",
    "blu scuro",
    "verde scuro",
    "ciano scuro",
    "rosso scuro",
    "magenta scuro",
    "oliva",
    "grigio chiaro",
    "grigio",
    "blu",
    "verde",
    "ciano",
    "rosso",
    "magenta",
    "giallo",
    "bianco",
}};

// The name of a colour of Palette16; empty for any other colour.
std::string colourName(Rgb colour);

// The contrast ratio of two colours, from 1 (the same) to 21 (black on
// white), as WCAG 2 computes it from their relative luminance.
double contrastRatio(Rgb a, Rgb b);

// The colour to write on `background`: `wanted` where it contrasts at least
// 3:1 with it, otherwise black or white, whichever contrasts more. A text
// colour taken from a dark desktop theme thus stays readable on the fixed
// light backgrounds of the window.
Rgb readableOn(Rgb background, Rgb wanted);

// The most orbit points that are ever computed: a walk stops at its 100th
// point, and a picture sample that has not escaped by its 100th step counts
// as bounded. The colours of the walk and of the pictures agree because
// both stop here.
inline constexpr std::int16_t MaxPoints = 100;

// The index into Palette16 that stands for a count of n steps of an orbit that
// escaped: 1..15, repeating with period 15. Black (index 0) is never used for
// an escape; it stands only for an orbit that stayed bounded.
int escapeIndex(std::int16_t n);

// The colour that stands for the outcome of a walk or a picture sample.
Rgb countColour(std::int16_t stepCount, bool escaped);

// The colour of the line from orbit point k to orbit point k + 1.
Rgb stepColour(std::int16_t k);

// How the step counter shows a count: a blank where a sign would go, then the
// digits (" 0", " 17").
std::string countText(std::int16_t n);

// One step z -> z^2 + c of a walk in float arithmetic, with r the squared
// modulus of the new point.
struct OrbitStep {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
};
OrbitStep orbitStep(float x, float y, float cReal, float cImag);

// The squared modulus of c, with which a walk decides whether c itself lies
// outside the circle.
float squaredModulus(float re, float im);

} // namespace mandel
