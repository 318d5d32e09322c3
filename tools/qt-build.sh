#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# A static Qt (Core, Gui, Widgets and Test) for another platform, built from
# Debian's own qt6-base source of the version that this machine's Qt has,
# with Debian's toolchain for that platform; its build tools (moc, rcc, uic)
# are this machine's own. It is kept in a folder of the cache:
#   windows  64-bit Windows, with MinGW-w64 (POSIX threads)
#   web      WebAssembly, with emscripten
# The cache folder is QT_BUILDS (default /var/tmp/mandelbrot-vorbel-qt), one
# folder per platform. A Qt is made once and stamped with its recipe (this
# script, the toolchain file, the Qt version and its options); it is made
# again when the recipe changes. It is made in a folder of its own and takes
# its place when it is whole, so a run stopped half way leaves nothing that
# a later run would use; the build tree goes once Qt is installed.
#
# Usage: tools/qt-build.sh windows|web
#   prints the installed Qt's folder on its last line
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
cache=${QT_BUILDS:-/var/tmp/mandelbrot-vorbel-qt}
jobs=${JOBS:-$(nproc)}

# What every build leaves out: the modules and features that the program and
# its tests do not use.
options=(-release -static -nomake examples -nomake tests -nomake benchmarks
  -no-feature-sql -no-feature-network -no-feature-dbus -no-feature-printsupport
  -no-feature-xml -no-feature-concurrent -no-feature-vulkan -no-feature-testlib_selfcover
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion)
toolchain=
case $target in
  windows)
    # Debian's source leaves out the tablet library, hence no tablet events;
    # Direct2D comes with the Windows font database and stays on, but not
    # its platform plugin, which the program does not link. No image format
    # but PNG and the built-in ones, no animations, no PDF, no rich text
    # formats: the program reads and writes no files. The runtime is linked
    # in, so that the program needs no DLL of MinGW's.
    toolchain=cmake/mingw-w64-x86_64.cmake
    options+=(-xplatform win32-g++ -static-runtime -no-opengl -no-feature-tabletevent -feature-direct2d
      -no-feature-direct2d1_1 -no-feature-jpeg -no-feature-gif -no-feature-ico -no-feature-movie
      -no-feature-pdf -no-feature-textodfwriter -no-feature-textmarkdownreader
      -no-feature-textmarkdownwriter)
    ;;
  web)
    # The browser's platform plugin draws through Qt's OpenGL ES 2 texture
    # blitter, so OpenGL ES 2 stays on. Every byte here is downloaded by each
    # pupil: what the window never shows is left out (image formats other
    # than Qt's own PNG, movies, PDF, rich text's readers and writers), while
    # accessibility, which makes the page's tree for screen readers, stays.
    options+=(-xplatform wasm-emscripten -opengl es2 -no-feature-thread -feature-accessibility
      -no-feature-jpeg -no-feature-gif -no-feature-ico -no-feature-movie -no-feature-pdf
      -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
      -no-feature-graphicsview -no-feature-style-stylesheet
      -no-feature-colordialog -no-feature-fontdialog -no-feature-filedialog -no-feature-wizard
      -no-feature-mdiarea -no-feature-calendarwidget -no-feature-dial -no-feature-lcdnumber
      -no-feature-keysequenceedit -no-feature-sessionmanager -no-feature-systemtrayicon
      -no-feature-imageformat_bmp -no-feature-imageformat_ppm -no-feature-imageformat_xbm)
    ;;
  *) echo "usage: $0 windows|web" >&2; exit 2 ;;
esac
# The browser's build runs where Debian gives the Qt that it needs
# (tools/web-root.sh: here, or in a Debian 13 root).
if [ "$target" = web ] && [ -z "${MANDELBROT_VORBEL_WEB_ROOT:-}" ]; then
  MANDELBROT_VORBEL_WEB_ROOT=1 exec tools/web-root.sh "$0" "$@"
fi

tools/setup.sh "$target" >&2
version=$(dpkg-query -W -f '${Version}' qt6-base-dev)
multiarch=$(dpkg-architecture -q DEB_BUILD_MULTIARCH)
recipe=$({
  cat tools/qt-build.sh tools/emsdk.sh
  [ -z "$toolchain" ] || cat "$toolchain"
  echo "qt6-base $version"
  [ "$target" != web ] || emcc --version | head -n 1
  [ "$target" != windows ] || x86_64-w64-mingw32-g++-posix --version | head -n 1
  printf '%s\n' "${options[@]}"
} | sha256sum | cut -d ' ' -f 1)

qt=$cache/$target
mkdir -p "$cache"
# One build of a platform at a time; another run waits for it.
exec 9>"$cache/$target.lock"
flock 9
if [ "$(cat "$qt/recipe" 2>/dev/null || true)" = "$recipe" ]; then
  echo "$qt"
  exit 0
fi

work=$cache/$target.work
rm -rf "$work" "$qt.new"
mkdir -p "$work"
echo "qt-build: building Qt $version for $target in $work ($jobs jobs)" >&2
started=$SECONDS
tools/debian-source.sh qt6-base "$version" "$work/qt6-base"
if [ "$target" = web ]; then
  # The browser's platform plugin carries faces of its own at :/fonts/, the
  # paths of the program's faces, where one of the two could never be read:
  # the program brings the faces it is laid out for (ports/web/), and Qt's
  # go.
  perl -0 -pi -e 's/qt_internal_add_resource\(QWasmIntegrationPlugin "wasmfonts".*?\n\)\n//s' \
    "$work/qt6-base/src/plugins/platforms/wasm/CMakeLists.txt"
  if grep -q 'QWasmIntegrationPlugin "wasmfonts"' "$work/qt6-base/src/plugins/platforms/wasm/CMakeLists.txt"; then
    echo "qt-build: the faces of Qt's browser platform could not be left out" >&2
    exit 1
  fi
fi

cmake_options=(-DQT_HOST_PATH=/usr "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$multiarch/cmake")
if [ "$target" = windows ]; then
  cmake_options+=("-DCMAKE_TOOLCHAIN_FILE=$PWD/$toolchain")
else
  # Debian's emscripten, laid out as Qt's CMake expects (tools/emsdk.sh).
  emsdk=$(tools/emsdk.sh)
  export EMSDK=$emsdk EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
  cmake_options+=("-DCMAKE_TOOLCHAIN_FILE=$emsdk/upstream/emscripten/cmake/Modules/Platform/Emscripten.cmake")
fi

mkdir -p "$work/build"
(
  cd "$work/build"
  "$work/qt6-base/configure" -prefix "$qt.new" "${options[@]}" -- -G Ninja "${cmake_options[@]}"
  cmake --build . --parallel "$jobs"
  cmake --install .
) >"$work/build.log" 2>&1 || {
  tail -n 60 "$work/build.log" >&2
  echo "qt-build: the Qt build for $target failed; its log: $work/build.log" >&2
  exit 1
}
echo "$recipe" >"$qt.new/recipe"
rm -rf "$qt"
mv "$qt.new" "$qt"
rm -rf "$work"
echo "qt-build: Qt for $target built in $((SECONDS - started)) s with $jobs jobs" >&2
echo "$qt"
