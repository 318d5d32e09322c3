// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The measurements of whole programs on the virtual display: start-up to the
// first frame that shows both pictures, the walk's pace and processor use, a
// press during a pause, and peak memory.
#pragma once

#include "bench/display.h"

#include <QImage>

#include <string>
#include <vector>

namespace bench {

// A program to start and the two pictures by which its first frame is
// recognised, each as it must appear in its drawing area.
struct Subject {
    std::vector<std::string> command;
    std::string title;
    QImage left;  // RGB32, LeftArea's size
    QImage right; // RGB32, RightArea's size
};

// Where and how the programs run.
struct Session {
    VirtualDisplay &display;
    std::vector<int> cpus;  // of the programs measured; empty: unrestricted
    std::string runtimeDir; // their XDG_RUNTIME_DIR
    std::string logDir;     // their standard output and error, in NAME.log after the program's file name
};

std::string logFileOf(const Session &session, const Subject &subject);

struct StartupFigures {
    std::vector<double> seconds; // from the fork to the first frame
    std::vector<double> peakMiB; // VmHWM shortly after that frame
};

// Starts the subjects by turns, `rounds` times each after one start of each
// that is not counted; the order rotates from round to round.
std::vector<StartupFigures> measureStartup(Session &session, const std::vector<const Subject *> &subjects,
                                           int rounds);

struct WalkFigures {
    double wallSeconds = 0.0;           // click to the last change of the step label
    double cpuSeconds = 0.0;            // used by the program meanwhile
    std::vector<double> periods;        // between successive step labels
    bool outcomeShown = false;          // the centre lit black on the grey picture
    double peakMiB = 0.0;               // VmHWM after the walk
    std::vector<double> pressLatencies; // press to its mark on the canvas
    int pressesWithoutMark = 0;
};

// One undisturbed walk from the centre of the left picture, then a second walk
// during whose pauses `presses` presses are made, one a pause.
WalkFigures measureWalks(Session &session, const Subject &program, int presses);

} // namespace bench
