// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the window's controls lie, in pixels of its client area. The window
// places them from here, and the end-to-end tests and the benchmark, which
// see the window only from outside, find them here.
//
// The layout was designed in twips; at 96 pixels per inch a pixel is 15
// twips.
#pragma once

#include "facts.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace mandel::layout {

inline constexpr QSize ClientSize(facts::ClientWidth, facts::ClientHeight); // shows the whole right canvas

// The canvases: a sunken border around a drawing area of their picture's
// size (398 x 397 for the colour picture, 397 x 396 for the grey one).
inline constexpr QPoint Picture1At(0, 0);
inline constexpr QPoint Picture2At(400, 0);
inline constexpr int CanvasBorder = 2;
inline constexpr QRect Picture1Area(Picture1At + QPoint(CanvasBorder, CanvasBorder), QSize(398, 397));
inline constexpr QRect Picture2Area(Picture2At + QPoint(CanvasBorder, CanvasBorder), QSize(397, 396));

inline constexpr QRect Label1Rect(448, 408, 105, 25); // "N° TAPPE:"
inline constexpr QRect LbltappeRect(552, 408, 41, 25);
inline constexpr QRect Label3Rect(600, 408, 105, 25); // "COLORE:"
inline constexpr QRect Label4Rect(704, 408, 33, 25);  // the swatch
inline constexpr QRect Label2Rect(8, 416, 345, 113);  // the help text
inline constexpr QRect Label5Rect(480, 440, 281, 73); // the colour rule
// The site caption is fitted to its text and keeps its right edge.
inline constexpr QRect Label6Rect(8, 512, 161, 13);
// The link is fitted to its text and keeps its top-left corner.
inline constexpr QPoint LinkTopLeft(186, 512);
// What the pointer and the eye look at from outside: the band that holds the
// link in either look (bold is wider), clear of Label6 on its left, and a
// point on the link.
inline constexpr QRect LinkBand(180, 508, 180, 22);
inline constexpr QPoint OverLink(230, 518);

inline constexpr int SightSize = 25;       // 372 twips
inline constexpr int SightHiddenTop = -80; // above the canvas: out of sight

} // namespace mandel::layout
