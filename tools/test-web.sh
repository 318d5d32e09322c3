#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The browser's program proved (tools/port-build.sh web builds it first):
# - the core's tests, built for the browser, pass under node;
# - the page, served on 127.0.0.1, in Chromium and in Firefox, each on an X
#   display of its own, has the window's title, shows both drawing areas as
#   the Linux program does after the same presses, and its link opens a new
#   tab (e2e_port).
# The files of build/web/ that passed are recorded for the release
# (tools/tested.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/port-build.sh web
tools/setup.sh test
MANDELBROT_VORBEL_QT=$(tools/qt-build.sh web | tail -n 1) EMSDK=$(tools/emsdk.sh) \
  ctest --preset web -j "${JOBS:-$(nproc)}" -R '^tst_(rules|pictures|walk|goldenvalues)$'

tools/configure.sh default
cmake --build --preset default -j "${JOBS:-$(nproc)}" --target mandelbrot-vorbel e2e_port
for browser in chromium firefox; do
  echo "test-web: the page in $browser"
  QT_QPA_PLATFORM=offscreen E2E_BROWSER=$browser E2E_PORT="web:$PWD/build/web" build/tests/e2e/e2e_port
done
echo "test-web: passed (the core's tests under node, the page in Chromium and Firefox)"
tools/tested.sh web build/web
