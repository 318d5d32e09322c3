// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The display scale that the user asks Qt for (QT_SCALE_FACTOR), checked
// before QApplication reads it.
//
// Qt takes any number there (Qt 6.4 and 6.8 alike): 0, a negative number,
// inf or nan leave a window of one pixel or none at all, and the program
// runs on unseen; 1e9 the same. Measured under Xvfb, the window is drawn
// whole from 0.25 (200 x 133 pixels, its smallest text under 3 pixels high)
// to 8 (6408 x 4256, which an 8K screen of 7680 x 4320 still holds; at 9 it
// is taller than any screen, at 16 it takes 480 MB, and beyond 40 it passes
// the 32767 pixels that X allows). A setting outside that range, or no
// number at all, is set aside, and the program says so.
//
// Qt Widgets before 6.8 cannot draw a window scaled below 1: they paint it
// unscaled into a buffer of the scaled size, so only its top-left part shows
// and the rest stays black. There the window is shown at scale 1 instead,
// and the program says so too.
#pragma once

#include <QByteArray>
#include <QVersionNumber>

#include <optional>

namespace mandel {

// The range of scales that the program leaves to Qt.
inline constexpr double LeastScale = 0.25;
inline constexpr double MostScale = 8.0;

// The first Qt that draws widgets scaled below 1.
inline const QVersionNumber ScaleBelowOneDrawn(6, 8);

// What becomes of a QT_SCALE_FACTOR of `value` on Qt `qt`: nothing where it
// is left as it is (an empty one included, which Qt takes as unset); 1 where
// it is taken as 1 or set aside (the window then has the scale that Qt gives
// it without the setting, 1 on most screens).
std::optional<double> drawableScaleFactor(const QByteArray &value, const QVersionNumber &qt);

// Applies drawableScaleFactor to the environment, with one line on standard
// error naming the program, the setting and its value; to be called before
// QApplication is made.
void keepScaleDrawable(const char *programName);

} // namespace mandel
