// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The measurements of whole programs on the virtual display: start-up to the
// first frame that shows both pictures, the walk's pace and processor use, a
// press during a pause, peak memory, and the memory that nested walks take.
#pragma once

#include "xdriver/virtualdisplay.h"

#include <QByteArrayList>
#include <QImage>
#include <QStringList>

#include <array>
#include <vector>

namespace bench {

// A program to start and the two pictures by which its first frame is
// recognised, each as it must appear in its drawing area.
struct Subject {
    QString program;
    QStringList arguments;
    QImage left;             // RGB32, Picture1Area's size
    QImage right;            // RGB32, Picture2Area's size
    QStringList environment; // "NAME=value", added to the display's
};

// Where and how the programs run.
struct Session {
    xdriver::VirtualDisplay &display;
    std::vector<int> cpus; // of the programs measured; empty: unrestricted
};

struct StartupFigures {
    std::vector<double> seconds; // from the start to the first frame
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
    double pausesSeconds = 0.0;         // the first pause's count shown to the outcome shown
    double peakMiB = 0.0;               // VmHWM after the walk
    std::vector<double> pressLatencies; // press to its mark on the canvas
    int pressesWithoutMark = 0;
};

// One undisturbed walk from the centre of the left picture, then a second walk
// during whose pauses `presses` presses are made, one a pause.
WalkFigures measureWalks(Session &session, const Subject &program, int presses);

// The moments of a walk, in seconds after its click, at which its client
// area is grabbed; one more grab follows once the outcome is shown.
inline constexpr std::array<double, 4> FrameMoments{0.1, 5.1, 10.1, 15.1};

struct WalkCost {
    double cpuSeconds = 0.0;  // every thread of the program, from the click to the outcome
    double wallSeconds = 0.0; // from the click to the outcome seen on the screen
    long wakeUps = 0;         // context switches of every thread meanwhile
    bool outcomeShown = false;
    QByteArrayList frames; // MD5 of the client area at FrameMoments, then after the walk
};

// Walks from the centre of the left picture that nothing watches but the
// grabs at FrameMoments and a look for the outcome near the end: what a walk
// costs the program by itself. `rounds` rounds, each one walk of every
// subject in a fresh start, the order rotating from round to round; the
// result is by subject, then by round.
std::vector<std::vector<WalkCost>> measureWalkCosts(Session &session,
                                                    const std::vector<const Subject *> &subjects, int rounds);

struct NestingFigures {
    int walks = 0;          // clicks made, each starting a walk inside the last
    double seconds = 0.0;   // from the first click to the memory steady again
    double growthKiB = 0.0; // VmRSS after them less VmRSS before
    bool survived = false;  // the program still ran and answered
    // With the walks still nested: presses to their marks on the screen, a
    // move onto the link to its lighting up (zero: it never did), and a close
    // request to the end of the process (zero: it did not end).
    std::vector<double> markSeconds;
    double hoverSeconds = 0.0;
    double closeSeconds = 0.0;
};

// Presses made with the walks of the burst nested.
inline constexpr int NestedPresses = 10;

// A burst of `walks` clicks at XTest speed on points inside the set, each
// nesting a walk in the one before, the memory that took, and how fast the
// program still answers the pointer and a close.
NestingFigures measureNesting(Session &session, const Subject &program, int walks);

} // namespace bench
