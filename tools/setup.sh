#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages that building, running, testing or checking
# needs and that are missing. The packages are the Build-Depends of
# debian/control, chosen by its build profiles:
#   run      build and run from the build tree (and, without a display, on a
#            virtual one)
#   test     build and run every test
#   check    build, and check the sources (format, clang-tidy, licences)
#   package  build the Debian package, with its unit tests, and check it
#            (lintian, hardening)
#   release  make a clean root of another Debian release and enter it
#   windows  build the program for Windows, its zip and its installer, and
#            test them under wine
#   web      build the program for the browser and test it in Chromium
# Installs as root, or through sudo; otherwise prints the command to run.
#
# Usage: tools/setup.sh run|test|check|package|release|windows|web
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-run}" in
  run)
    profiles=nocheck,pkg.mandelbrot-vorbel.run
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      profiles+=,pkg.mandelbrot-vorbel.headless
    fi
    ;;
  test) profiles=pkg.mandelbrot-vorbel.desktop ;;
  check) profiles=nocheck,pkg.mandelbrot-vorbel.checks ;;
  package) profiles=pkg.mandelbrot-vorbel.package ;;
  release) profiles=nocheck,pkg.mandelbrot-vorbel.release ;;
  windows) profiles=nocheck,pkg.mandelbrot-vorbel.windows ;;
  web) profiles=nocheck,pkg.mandelbrot-vorbel.web ;;
  *) echo "usage: $0 run|test|check|package|release|windows|web" >&2; exit 2 ;;
esac
profile_options=()
[ -n "$profiles" ] && profile_options=(--build-profiles="$profiles")

# dpkg-checkbuilddeps (package dpkg-dev) names what is missing; without it,
# apt-get works it out.
if command -v dpkg-checkbuilddeps >/dev/null 2>&1; then
  if report=$(dpkg-checkbuilddeps ${profiles:+-P "$profiles"} debian/control 2>&1); then
    exit 0
  fi
  # "dpkg-checkbuilddeps: error: Unmet build dependencies: A B" (the word's
  # case differs between releases): what is missing is a list to install,
  # not an error of the set-up.
  missing=$(sed -n -E 's/^.*[Uu]nmet build dependencies: //p' <<<"$report")
  [ -n "$missing" ] || missing=$report
else
  missing="dpkg-dev and the build dependencies of debian/control"
fi

install=(apt-get build-dep -y -q --no-install-recommends "${profile_options[@]}" "$PWD")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  echo "These Debian packages are missing: $missing" >&2
  echo "Installing them needs root. Run:" >&2
  printf '  sudo apt-get update && sudo' >&2
  printf ' %q' "${install[@]}" >&2
  echo >&2
  exit 1
fi
echo "Installing the missing Debian packages: $missing"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" "${install[@]}" </dev/null
