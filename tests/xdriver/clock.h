// The one clock of the test drivers and the benchmark, and waiting on it.
#pragma once

#include <functional>

namespace xdriver {

// Seconds on a monotonic clock.
double now();
void sleepFor(double seconds);

// Polls `done` every `pollMs` milliseconds until it holds or `timeout`
// seconds have passed; returns whether it held.
bool waitUntil(const std::function<bool()> &done, double timeout, int pollMs = 5);

} // namespace xdriver
