#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the program and every test with AddressSanitizer (leak detection
# on) and UndefinedBehaviorSanitizer (the sanitize preset, in
# build-sanitize/), then runs the whole test suite there: the unit and widget
# tests, the end-to-end tests on their own X servers and the input storm. Any
# sanitizer report fails the run: errors stop the process at once with a
# non-zero status, and leaks found at exit make it end with one, which every
# test checks.
#
# Nothing of the program's own is suppressed. tools/lsan-suppressions.txt
# lists, with the reason for each, the leaks of system libraries (Qt's
# platform plugin, fontconfig, the X libraries) that no program can free.
#
# Settings: SITE_ADDRESS as for make build; JOBS (default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh test
tools/configure.sh sanitize
jobs=${JOBS:-$(nproc)}
cmake --build --preset sanitize -j "$jobs"
# The end-to-end tests mostly wait on the program's pace: twice as many at once.
ctest --preset sanitize -j "$((2 * jobs))"
