// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The display scale that the user asks Qt for (QT_SCALE_FACTOR), where the
// Qt in use cannot draw it: Qt Widgets before 6.8 paint a window scaled
// below 1 unscaled into a buffer of the scaled size, so only its top-left
// part shows and the rest stays black. There the window is shown at scale 1,
// and the program says so. Every other value is Qt's to take as it does.
#pragma once

#include <QByteArray>
#include <QVersionNumber>

#include <optional>

namespace mandel {

// The first Qt that draws widgets scaled below 1.
inline const QVersionNumber ScaleBelowOneDrawn(6, 8);

// The scale that a QT_SCALE_FACTOR of `value` is taken as on Qt `qt`: 1 for
// a number below 1 on a Qt before 6.8; nothing where it is left as it is.
std::optional<double> drawableScaleFactor(const QByteArray &value, const QVersionNumber &qt);

// Applies drawableScaleFactor to the environment, with one line on standard
// error naming the program, the setting and its value; to be called before
// QApplication is made.
void keepScaleDrawable(const char *programName);

} // namespace mandel
