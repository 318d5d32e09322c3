// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the start-up's answers reach the user: the help, the version, a
// refused argument and a failure to start. On Linux they are lines of
// standard output or error. On Windows the program is a window program,
// without a console, whose standard streams lead nowhere and whose status
// cmd does not wait for: there the text is shown in a message box, as Qt's
// own command-line parser shows its texts, unless the program has a console
// or was given its standard streams (a pipe, a file, QProcess), where the
// text is written as on Linux. The texts and the statuses are the same
// everywhere.
#pragma once

#include <QString>

namespace mandel {

enum class Said {
    Answer,  // asked for (--help, --version): standard output, an information box
    Trouble, // a refusal or a failure: standard error, an error box
};

// Shows `text` (whole lines, ending in a newline) to the user; false if it
// could not be written.
bool tell(Said kind, const QString &text);

} // namespace mandel
