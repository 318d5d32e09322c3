#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The program for Windows or the browser, with its tests, against the static
# Qt of tools/qt-build.sh (built first where its cache has none):
#   windows  build/windows/mandelbrot-vorbel-VERSION-windows-x86_64.zip and
#            build/windows/mandelbrot-vorbel-VERSION-setup.exe
#   web      build/web/: index.html and what it loads
# The builds are the presets of the same names (build-windows, build-web).
# Compiler warnings are errors under CI. Settings: QT_BUILDS, SITE_ADDRESS.
#
# Usage: tools/port-build.sh windows|web
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
case $target in
  windows | web) ;;
  *) echo "usage: $0 windows|web" >&2; exit 2 ;;
esac
# rcc writes each resource's modification time into the program, and the
# pictures and faces that the build makes itself are new each build. One
# time for all of them instead (the program never reads it): the page's
# digests, which pupils' browsers keep, then change only with the program,
# wherever it is built. A SOURCE_DATE_EPOCH, where set, wins in rcc.
export QT_RCC_SOURCE_DATE_OVERRIDE=1
tools/setup.sh "$target"
# What tests the page is installed here; the browser's build itself runs
# where Debian gives the Qt that it needs (tools/web-root.sh: here, or in a
# Debian 13 root).
if [ "$target" = web ] && [ -z "${MANDELBROT_VORBEL_WEB_ROOT:-}" ]; then
  MANDELBROT_VORBEL_WEB_ROOT=1 exec tools/web-root.sh "$0" "$@"
fi
qt=$(tools/qt-build.sh "$target" | tail -n 1)
export MANDELBROT_VORBEL_QT=$qt
if [ "$target" = web ]; then
  EMSDK=$(tools/emsdk.sh)
  export EMSDK
fi
tools/configure.sh "$target"
cmake --build --preset "$target" -j "${JOBS:-$(nproc)}"
rm -rf "build/$target"
mkdir -p build
cp -r "build-$target/$target" "build/$target"
echo "The program for $target is in build/$target:"
ls -l "build/$target"
