#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Qt's CMake finds emscripten through the layout of the SDK that emscripten
# is usually installed with: EMSDK/.emscripten names the folder, relative to
# EMSDK, that holds emcc and emscripten's CMake files. This lays Debian's
# emscripten out so, in a folder of the Qt cache (QT_BUILDS), and prints the
# folder, for EMSDK. Debian's emcc runs the python3 first on PATH, and the
# node of its configuration with Debian's JavaScript modules: the caller
# sets EMSDK_PYTHON and NODE_PATH (CMakePresets.json's web preset).
#
# Usage: tools/emsdk.sh
set -euo pipefail
cache=${QT_BUILDS:-/var/tmp/mandelbrot-vorbel-qt}
emsdk=$cache/emsdk
root=$emsdk/upstream/emscripten
if [ ! -e "$root/emcc" ]; then
  rm -rf "$emsdk.new"
  mkdir -p "$emsdk.new/upstream/emscripten"
  for entry in /usr/share/emscripten/* /usr/share/emscripten/.emscripten; do
    ln -s "$entry" "$emsdk.new/upstream/emscripten/"
  done
  # Where the share folder has no launchers of its own, /usr/bin's.
  for tool in emcc em++ emar emranlib em-config; do
    [ -e "$emsdk.new/upstream/emscripten/$tool" ] || ln -s "/usr/bin/$tool" "$emsdk.new/upstream/emscripten/$tool"
  done
  echo "EMSCRIPTEN_ROOT = 'upstream/emscripten'" >"$emsdk.new/.emscripten"
  rm -rf "$emsdk"
  mv "$emsdk.new" "$emsdk"
fi
echo "$emsdk"
