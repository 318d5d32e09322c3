#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a QtTest program built for Windows under wine: CTest's emulator for
# the Windows build (CMakePresets.json). Two things of wine's are made up
# for:
# - wine hands the Unix variables whose names begin with QT_ to Windows
#   programs only when they are named WINEQT_... (QT_QPA_PLATFORM,
#   QT_SCALE_FACTOR of the tests' environment);
# - a Windows program's standard output does not reach a pipe, so QtTest
#   writes its report to a file, which is printed when the test ends.
#
# Usage: tools/wine-test.sh TEST.exe [ARGUMENT...]
set -euo pipefail
: "${WINEDEBUG:=-all}"
export WINEDEBUG
while IFS= read -r name; do
  export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)
report=$(mktemp --suffix=.txt)
trap 'rm -f "$report"' EXIT
status=0
wine "$@" -o "$report,txt" </dev/null >/dev/null 2>&1 || status=$?
cat "$report"
exit "$status"
