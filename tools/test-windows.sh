#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows program proved under wine (tools/port-build.sh windows builds
# it first):
# - the tests of the core and of the window, built for Windows, pass;
# - the installer installs silently (/S) for the user, with its Start menu
#   entry and its entry among the installed programs;
# - the installed program starts and, on an X display of its own, shows
#   both drawing areas as the Linux program does after the same presses,
#   and its link asks the desktop to open the site's page (e2e_port);
# - the uninstaller removes all that the installer made.
# Each wine prefix is new, in build-windows/. The files of build/windows/
# that passed are recorded for the release (tools/tested.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/port-build.sh windows
tools/setup.sh test
export WINEDEBUG=-all
version=$(sed -n -E 's/^project\(MandelbrotVorbel VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

export WINEPREFIX=$PWD/build-windows/wine
rm -rf "$WINEPREFIX"
wine wineboot -i >/dev/null 2>&1
MANDELBROT_VORBEL_QT=$(tools/qt-build.sh windows | tail -n 1) ctest --preset windows -j "${JOBS:-$(nproc)}"

# The Linux program and the driver that compares the two.
tools/configure.sh default
cmake --build --preset default -j "${JOBS:-$(nproc)}" --target mandelbrot-vorbel e2e_port

export WINEPREFIX=$PWD/build-windows/wine-install
rm -rf "$WINEPREFIX"
wine wineboot -i >/dev/null 2>&1
wine "build/windows/mandelbrot-vorbel-$version-setup.exe" /S </dev/null >/dev/null 2>&1
user=$WINEPREFIX/drive_c/users/$(id -un)
folder="$user/AppData/Local/Programs/Mandelbrot Vorbel"
entry="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mandelbrot Vorbel.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\MandelbrotVorbel'
installed() { wine reg query "$key" </dev/null >/dev/null 2>&1; }
for file in "$folder/mandelbrot-vorbel.exe" "$folder/uninstall.exe" "$folder/licenze/LICENSE.txt" "$entry"; do
  [ -f "$file" ] || { echo "test-windows: the installer did not make $file" >&2; exit 1; }
done
installed || { echo "test-windows: the installer did not list the program among the installed ones" >&2; exit 1; }
echo "test-windows: installed in $folder"

QT_QPA_PLATFORM=offscreen E2E_PORT="wine:$folder/mandelbrot-vorbel.exe" build/tests/e2e/e2e_port

# The uninstaller hands its work to a copy of itself and returns at once.
wine "$folder/uninstall.exe" /S </dev/null >/dev/null 2>&1
for _ in $(seq 60); do
  [ -e "$folder" ] || [ -e "$entry" ] || installed || break
  sleep 0.5
done
left=$(find "$WINEPREFIX/drive_c" -iname '*mandelbrot*' -print)
if [ -n "$left" ] || installed; then
  echo "test-windows: the uninstaller left behind: ${left:-the entry among the installed programs}" >&2
  exit 1
fi
echo "test-windows: passed (the tests under wine, the installer, the installed program, the uninstaller)"
tools/tested.sh windows build/windows
