// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the window looks: its fixed colours, the faces that stand in for the
// window's own and their sizes. The window takes them from here, and so do
// the end-to-end tests and the benchmark, which draw or look for the same
// things (layout.h beside it says where they lie).
//
// The link's two colours, LinkBlue and LinkRed, are the link's own
// (link/sitelink.h). The desktop's button-text and button-face colours are
// not here: they are the desktop's, read when the window is made.
#pragma once

#include "link/sitelink.h"

#include <QRgb>

namespace mandel::look {

inline constexpr QRgb WindowBackground = qRgb(224, 224, 224);
inline constexpr QRgb CanvasWhite = qRgb(255, 255, 255); // under the colour picture
inline constexpr QRgb CaptionBrown = qRgb(192, 64, 0);   // captions, the colour rule, the counter's fill
inline constexpr QRgb CaptionPurple = qRgb(128, 0, 128); // the swatch's caption
inline constexpr QRgb SwatchAtStart = qRgb(0, 0, 0);

// The faces that stand in for the window's own: a plain sans serif for the
// window font, a wide humanist face for the link and help texts, and a face
// with the usual grotesque metrics for the colour rule.
inline constexpr char WindowFace[] = "Liberation Sans";
inline constexpr char WideFace[] = "DejaVu Sans";
inline constexpr char GrotesqueFace[] = "Liberation Sans";

// Sizes in pixels; every face is bold but the link's and its caption's.
inline constexpr int WindowFontPixels = 18; // the captions, the counter
inline constexpr int LinkFontPixels = 11;   // the link and its caption, regular
inline constexpr int HelpFontPixels = 12;   // the help text
inline constexpr int RuleFontPixels = 12;   // the colour rule

} // namespace mandel::look
