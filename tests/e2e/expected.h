// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window should show, for the end-to-end tests: where its controls
// lie in the client area, their colours, the set pictures and the outcome
// of a walk as the program's own rules (the core library) make them, and
// the helpers that compare them with what the screen shows.
#pragma once

#include "app/layout.h"
#include "app/look.h"
#include "explorer/rules.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace e2e {

using namespace mandel::layout;

// Window positions on a screen scaled by `scale`: a position as the screen
// pixel whose top-left it covers, a rectangle as the screen pixels it
// covers, and the first and the last screen pixel whose top-left corner
// lies inside the window span [start, start + length).
QPoint toScreen(QPointF window, double scale);
QRect toScreen(const QRectF &window, double scale);
std::pair<int, int> screenSpan(int start, int length, double scale);

inline constexpr QRect Label6Band(8, 508, 168, 22);
inline constexpr int SunkenBorder = 2;

inline constexpr QPoint BareBackground(400, 470); // no control lies here
inline constexpr QPoint BareLeftEdge(3, 470);     // nor here, left of Label2
inline constexpr QPoint OverLabel2(100, 450);
inline constexpr QPoint OverLabel6(60, 518);

// The window's own colours (app/look.h), and the others it shows.
using mandel::look::CaptionBrown;
using mandel::look::CaptionPurple;
using mandel::look::LinkBlue;
using mandel::look::LinkRed;
using mandel::look::WindowBackground;
inline constexpr QRgb Black = 0xff000000;
inline constexpr QRgb SightField = 0xff0080ff; // the sight's blue field (0, 128, 255)
inline constexpr QRgb PointRed = 0xffff0000;   // orbit points

QRgb paletteColour(int index);

// A window position of a canvas pixel.
QPoint onPicture1(QPoint canvas);
QPoint onPicture2(QPoint canvas);
// A rectangle less its sunken border.
QRect inside(const QRect &outer);

// ColourSetPicture and GreySetPicture (as RGB) made by the program's rules.
const QImage &colourPicture();
const QImage &greyPicture();

// What a walk from a press at a canvas position draws and shows, as the
// program's own walk (WalkStack) does it against a recording view.
struct WalkOutcome {
    int steps = 0; // the count the counter shows at the end
    bool escaped = false;
    bool immediate = false;    // over at once: c itself lay outside the circle, no sight shown
    QRgb colour = 0;           // of the count: swatch and mark
    QRgb lastDrawing = 0;      // the drawing colour Picture1 is left with
    std::vector<QPoint> orbit; // canvas pixels of the orbit points drawn
    QPointF mark;              // where the mark lights on Picture2, in canvas pixels
    QPointF sightTopLeft;      // where the sight is placed on Picture2
    QRect sight;               // the sight's pixels, for a press at a whole pixel
};
WalkOutcome walkFrom(QPointF press);

// Image helpers. Positions in messages are those of `seen`, offset by `at`.
int countDifferences(const QImage &seen, const QImage &wanted, const QRect &ignore = {});
QString describeDifferences(const QImage &seen, const QImage &wanted, QPoint at, const QRect &ignore = {});
int countColour(const QImage &image, QRgb colour);
// Pixels of text drawn in `ink` over `background` with smoothed edges: the
// pixels that lie between the two colours, at least `strength` of the way
// towards the ink (1 for the ink itself).
int countInk(const QImage &image, QRgb ink, QRgb background, double strength = 0.5);
std::optional<QRect> boundsOf(const QImage &image, QRgb colour);
// Columns that hold anything but `background`, as a left..right span.
std::optional<std::pair<int, int>> inkSpan(const QImage &image, QRgb background);
QString rgbText(QRgb colour);

} // namespace e2e
