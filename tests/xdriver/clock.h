// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Waiting on the program's one clock (explorer/clock.h), for the test
// drivers and the benchmark.
#pragma once

#include "explorer/clock.h"

#include <functional>

namespace xdriver {

// Seconds on the monotonic clock.
inline double now() { return mandel::monotonicSeconds(); }
void sleepFor(double seconds);

// Polls `done` every `pollMs` milliseconds until it holds or `timeout`
// seconds have passed; returns whether it held.
bool waitUntil(const std::function<bool()> &done, double timeout, int pollMs = 5);

} // namespace xdriver
