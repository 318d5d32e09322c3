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
# The signing step is proved with a throwaway self-signed certificate made
# for the run, whatever SIGN_CERT and SIGN_KEY say: the exe, the uninstaller
# and the installer must each carry a signature that osslsigncode verifies.
set -euo pipefail
cd "$(dirname "$0")/.."
signing=$PWD/build-windows/signing
rm -rf "$signing"
mkdir -p "$signing"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Mandelbrot Vorbel test signing" \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
  -keyout "$signing/key.pem" -out "$signing/cert.pem" 2>/dev/null
export SIGN_CERT=$signing/cert.pem SIGN_KEY=$signing/key.pem
tools/port-build.sh windows
tools/setup.sh test
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d

# The Linux program, the driver that compares the two, and the fonts' check
# that makes the Linux tests' font cache.
tools/configure.sh default
cmake --build --preset default -j "${JOBS:-$(nproc)}" --target mandelbrot-vorbel e2e_port fontcache

export WINEPREFIX=$PWD/build-windows/wine
rm -rf "$WINEPREFIX" build-windows/tests/wine-tests
wine wineboot -i >/dev/null 2>&1
MANDELBROT_VORBEL_QT=$(tools/qt-build.sh windows | tail -n 1) ctest --preset windows -j "${JOBS:-$(nproc)}"
echo "test-windows: passed (the tests under wine, the installer's promises, the installed program, the uninstaller)"
tools/tested.sh windows build/windows
