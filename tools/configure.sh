#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Configures the build of one preset of CMakePresets.json quietly: nothing is
# printed unless the configuration fails, and then what CMake said, without
# its list of the preset's variables. Compiler warnings are errors under CI.
# SITE_ADDRESS, where set, reaches CMake through the environment.
#
# Usage: tools/configure.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."

preset=$1
werror=OFF
[ -n "${CI:-}" ] && werror=ON
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" "-DWERROR=$werror" >"$log" 2>&1; then
  # The preset's listing is a heading line and indented lines up to a blank
  # line.
  awk '/^Preset (CMake|environment) variables:$/ { skip = 1; next }
       skip && (/^ / || /^$/) { next }
       { skip = 0; print }' "$log" >&2
  exit 1
fi
