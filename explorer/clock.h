// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one clock of the program and its tests: monotonic seconds, which never
// run backwards or restart while the program runs (a time of day would end a
// pause begun before midnight never).
#pragma once

#include <chrono>

namespace mandel {

inline double monotonicSeconds()
{
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace mandel
