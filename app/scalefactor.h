// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The display scale that the user asks Qt for (QT_SCALE_FACTOR), checked
// before QApplication reads it. Qt Widgets before 6.8 cannot draw a window
// scaled below 1: they paint it unscaled into a buffer of the scaled size, so
// only its top-left part shows and the rest stays black. There the window is
// shown at scale 1 instead, and the program says so.
#pragma once

#include <QByteArray>
#include <QVersionNumber>

#include <optional>

namespace mandel {

// The first Qt that draws widgets scaled below 1.
inline const QVersionNumber ScaleBelowOneDrawn(6, 8);

// The factor to use in place of a QT_SCALE_FACTOR of `value` on Qt `qt`, or
// nothing where Qt can draw `value` (or will ignore it).
std::optional<double> drawableScaleFactor(const QByteArray &value, const QVersionNumber &qt);

// Applies drawableScaleFactor to the environment, with one line on standard
// error naming the program; to be called before QApplication is made.
void keepScaleDrawable(const char *programName);

} // namespace mandel
