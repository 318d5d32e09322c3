// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "clock.h"

#include <chrono>
#include <thread>

namespace xdriver {

void sleepFor(double seconds)
{
    // Zero or negative durations return at once.
    if (seconds > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool waitUntil(const std::function<bool()> &done, double timeout, int pollMs)
{
    const double end = now() + timeout;
    for (;;) {
        // The condition is tested before the clock, so even a timeout of 0 tests it once. The last
        // sleep is not shortened: the wait can overrun by about pollMs.
        if (done())
            return true;
        if (now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

} // namespace xdriver
