#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows program proved under wine (tools/port-build.sh windows builds
# it first, and its zip and installer afresh), all under CTest:
# - the tests of the core and of the window, built for Windows, pass, and
#   the start-up's answers appear in message boxes (tst_answers);
# - the installer and the zip keep their promises, read back from what they
#   made; the program, started through its Start-menu shortcut, shows both
#   drawing areas as the Linux program does after the same presses, and its
#   link asks the desktop to open the site's page (e2e_port_windows); the
#   uninstaller leaves nothing (tests/windows-installer.sh).
# Every wine prefix is new, in build-windows/, and wine writes nothing into
# the home of whoever runs the tests. The files of build/windows/ that
# passed are recorded for the release (tools/tested.sh).
# The signing step is proved on every run. With the distributor's
# certificate and key (SIGN_CERT, SIGN_KEY) the files tested, and recorded,
# are the signed ones a release publishes. Without them the release's files
# stay unsigned, and the step is proved first on a build signed with a
# throwaway self-signed certificate made for the run: installed, its exe,
# uninstaller and installer must each carry a signature that osslsigncode
# verifies (the promise "signed" of tests/windows-installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
windows_qt() { tools/qt-build.sh windows | tail -n 1; }
if [ -z "${SIGN_CERT:-}" ] && [ -z "${SIGN_KEY:-}" ]; then
  signing=$PWD/build-windows/signing
  rm -rf "$signing"
  mkdir -p "$signing"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Mandelbrot Vorbel test signing" \
    -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
    -keyout "$signing/key.pem" -out "$signing/cert.pem" 2>/dev/null
  SIGN_CERT=$signing/cert.pem SIGN_KEY=$signing/key.pem tools/port-build.sh windows
  rm -rf build-windows/tests/wine-tests
  SIGN_CERT=$signing/cert.pem MANDELBROT_VORBEL_QT=$(windows_qt) \
    ctest --preset windows -j "$jobs" -R '^windows_(install|promises|uninstall)$'
  echo "test-windows: signing proved with a throwaway certificate; the release's files follow, unsigned"
fi
tools/port-build.sh windows
tools/setup.sh test

# The Linux program, the driver that compares the two, and the fonts' check
# that makes the Linux tests' font cache.
tools/configure.sh default
cmake --build --preset default -j "$jobs" --target mandelbrot-vorbel e2e_port fontcache

export WINEPREFIX=$PWD/build-windows/wine
rm -rf "$WINEPREFIX" build-windows/tests/wine-tests
wine wineboot -i >/dev/null 2>&1
MANDELBROT_VORBEL_QT=$(windows_qt) ctest --preset windows -j "$jobs"
echo "test-windows: passed (the tests under wine, the installer's promises, the installed program, the uninstaller)"
tools/tested.sh windows build/windows
