// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start, up to its window being shown: the command line, the
// signals that end it, and Qt's messages while the display, the platform
// plugin and the window are being set up. main() calls these in the order
// they are declared.
#pragma once

#include <optional>

class QWidget;

namespace mandel::startup {

inline constexpr char ProgramName[] = "mandelbrot-vorbel";

// A logout, a Ctrl+C or a hang-up (SIGTERM, SIGINT, SIGHUP) ends the program
// as its close button does. The handlers go in before anything else, so a
// signal that comes while the program is still starting waits until the
// event loop runs, and then closes the window too.
void catchTerminationSignals();

// -h/--help/--help-all and -v/--version, answered before any display is
// opened. Returns the status to end with when one of them was given: 0, or 1
// when the text could not be written. Everything else on the command line is
// left for Qt and then for refuseOtherArguments().
std::optional<int> answerCommandLine(int argc, char *argv[]);

// From here until releaseMessages() Qt's messages are held back. Should Qt
// give up meanwhile (no display or a refused one, an unknown or broken
// platform plugin, no screen for the window), the program ends with status 1
// and a few lines on standard error instead of an abort: the last things Qt
// logged and its fatal message, each folded into one line with its control
// characters escaped.
void holdMessages();

// Once the application has taken Qt's own options out of the command line,
// anything left is refused: one line on standard error and status 2.
std::optional<int> refuseOtherArguments();

void closeOnTerminationSignals(QWidget &window);

// Once the window is shown: the held messages go on unchanged to Qt's usual
// handling, which is back from then on.
void releaseMessages();

} // namespace mandel::startup
