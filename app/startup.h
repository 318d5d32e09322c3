// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start, up to its window being shown: the standard streams,
// the command line, the environment that Qt reads, Qt's messages while the
// display, the platform plugin and the window are being set up, and the
// signals that end the program. main() calls these in the order they are
// declared.
//
// Whatever fails on the way ends the program with status 1 and first one
// line in its own words ("mandelbrot-vorbel: cannot start: ..."), saying what
// failed and what to check, then at most two of Qt's lines as the reason:
// never an abort or a core file.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace mandel::startup {

inline constexpr char ProgramName[] = "mandelbrot-vorbel";

// First of all: descriptors 0, 1 and 2 are opened on /dev/null where they
// are closed, so that no pipe, file or connection of the program takes
// their place, and a write to a broken standard stream (a pipe whose reader
// has gone) fails rather than ending the program: SIGPIPE is ignored, as Qt
// itself does once it starts a process.
void openStandardStreams();

// -h/--help/--help-all and -v/--version, answered before any display is
// opened. Returns the status to end with when one of them was given: 0, or 1
// when the text could not be written. Everything else on the command line is
// left for Qt and then for refuseOtherArguments().
std::optional<int> answerCommandLine(int argc, char *argv[]);

// Before the application reads the environment: the display scale is
// checked (scalefactor.h), a locale without UTF-8 characters gets them as Qt
// would give them, but quietly, and there must be file descriptors enough
// for the start, or the program ends.
void prepareEnvironment();

// From here until releaseMessages() Qt's messages are held back. Should Qt
// give up meanwhile (no display or a refused one, an unknown or broken
// platform plugin, no device, no screen), or end the program at a warning
// that QT_FATAL_WARNINGS makes fatal, or should an exception escape (no
// memory, no thread), or, under a limit on address space, a library crash
// or abort, the program ends with status 1 and its report.
void holdMessages();

// Once the application has taken Qt's own options out of the command line,
// anything left is refused: one line on standard error and status 2.
std::optional<int> refuseOtherArguments();

// Ends the start: the report's first line says `what` could not be had.
[[noreturn]] void cannotStart(const QString &what);

// Once the window is shown: the held messages go on unchanged to Qt's usual
// handling, which is back from then on.
void releaseMessages();

// A logout, a Ctrl+C or a hang-up (SIGTERM, SIGINT, SIGHUP) closes the
// window as its close button does. Called last before the event loop runs,
// which is what acts on them: until then such a signal ends the program at
// once, as it ends any program, even where the start hangs in the platform
// (a display that accepts the connection and never answers).
void closeOnTerminationSignals(QWidget &window);

} // namespace mandel::startup
