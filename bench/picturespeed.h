// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two set pictures as the program makes them, against the plain loop of
// the rule: escapeCount for one sample after another on one thread, the
// pictures then assembled pixel by pixel.
#pragma once

#include <vector>

namespace bench {

struct PictureSpeed {
    double programSeconds = 0.0; // median of the rounds
    double scalarSeconds = 0.0;
    double speedUp = 0.0; // median of the rounds' ratios
    int rounds = 0;
    bool identical = false; // every round, both pictures and every count
};

// Alternates the two ways `rounds` times on the given processors (empty:
// unrestricted) and checks that they agree bit for bit.
PictureSpeed measurePictureSpeed(int rounds, const std::vector<int> &cpus);

} // namespace bench
