// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What every end-to-end test does around its checks: a desktop of its own,
// the program under test started on it, and the end of each run, with a
// screenshot and the desktop's logs when a check failed.
#pragma once

#include "xdriver/clock.h"
#include "xdriver/programrun.h"
#include "xdriver/virtualdisplay.h"

#include <QTest>

#include <memory>

// Calls a helper function that checks with QtTest and leaves the test
// function when one of its checks failed, as a check in the test function
// itself leaves it: QVERIFY in a helper leaves only the helper, and the test
// would go on with what the helper did not make (a program never started).
#define E2E_CHECKED(call)                                                                                    \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace e2e {

using namespace xdriver;

// How long a closed program may take to end before it counts as hung.
inline constexpr double ExitTimeout = 10.0;

// The title and the page of the site the program was built for.
QString programTitle();
QString pageAddress();

// Starts the display with its window manager, after removing the
// screenshots an earlier failed run of this driver left.
bool startDesktop(VirtualDisplay &display, const DisplayOptions &options = {});

// The program under test: the one this build was configured for, or, where
// E2E_PROGRAM is set, that one (the suite's own check of what a failed start
// does names a program that cannot start).
QString testedProgram();

// A run of the program under test on `display`, not yet started.
std::unique_ptr<ProgramRun> programOn(VirtualDisplay &display);

// Saves what the client area shows now as failed-DRIVER-NAME.png in the
// test's build folder, for a failure to be looked at; returns the file's
// path.
QString saveScreenshot(ProgramRun &program, const QString &name);
// The test's build folder, where screenshots go.
QString outputFolder();

// Ends a test's program the way every test ends it: a screenshot when the
// test failed, then a close request, after which the program must end with
// status 0, not crash, and have printed nothing but `expectedOutput`. Reports
// through QtTest.
void endProgram(VirtualDisplay &display, std::unique_ptr<ProgramRun> &program,
                const QByteArray &expectedOutput = {});

} // namespace e2e
