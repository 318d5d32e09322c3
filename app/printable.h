// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Text from outside the program (an argument, a setting, what Qt says about
// the display or the platform) as the program quotes it on standard error:
// its control characters as C escapes, so that a newline in DISPLAY or an
// ESC in an argument can neither break the line nor reach the terminal, and
// cut to a length that a terminal shows on a line or two.
#pragma once

#include <QString>

namespace mandel {

// The most characters of one quoted value, and of one line of Qt's.
inline constexpr qsizetype MostQuoted = 64;
inline constexpr qsizetype MostLine = 240;

// `text` escaped and, when longer than `most` characters, cut there with
// "..." after it.
QString printable(QStringView text, qsizetype most);

} // namespace mandel
