#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The browser's program proved (tools/port-build.sh web builds it first),
# through CTest:
# - the core's tests, built for the browser, pass under node;
# - the window's checks without QtTest's waits (tst_windowsteps: a walk
#   step by step, the sight, the link) pass in a page of headless Chromium,
#   of headless Firefox and of WebKitGTK's browser
#   (tests/web/run-in-browser.py);
# - the page, served on 127.0.0.1, in Chromium, Firefox and WebKit (WebKitGTK's
#   browser through its WebDriver), each on an X display of its own, against
#   the Linux program built here (e2e_web_*, the test preset web-page).
# The files of build/web/ that passed are recorded for the release
# (tools/tested.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/port-build.sh web
tools/setup.sh test
jobs=${JOBS:-$(nproc)}
qt=$(tools/qt-build.sh web | tail -n 1)
MANDELBROT_VORBEL_QT=$qt EMSDK=$(tools/emsdk.sh) \
  ctest --preset web -j "$jobs" -R '^tst_(rules|pictures|walk|goldenvalues|windowsteps_(chromium|firefox|webkit))$'

# The page's Qt, as its CMake package states it.
page_qt=$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' "$qt/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake")
tools/configure.sh default
cmake -S . -B build "-DE2E_WEB_PAGE=$PWD/build/web" "-DE2E_PAGE_QT=$page_qt" >/dev/null
cmake --build --preset default -j "$jobs" --target fontcache e2e_port
# The browsers wait on the page's pace much of the time: half as many again
# as there are jobs run at once (twice as many starve each other on two
# cores).
ctest --preset web-page -j "$((jobs + jobs / 2))"
echo "test-web: passed (the core's tests under node, the window's and the page in Chromium, Firefox and WebKit)"
tools/tested.sh web build/web
