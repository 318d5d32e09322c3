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
#   dist     make the upstream tarball: xz-utils alone, a tool of the
#            release rather than of the build, hence not in debian/control
#   windows  build the program for Windows, its zip and its installer, and
#            test them under wine
#   web      build the program for the browser and test it under node and
#            in Chromium and Firefox
# As root it installs them itself. Otherwise it goes through sudo: at once
# where sudo needs no password, and from a terminal after one line saying
# what it installs, sudo asking for the password itself (nothing here ever
# sees it). Without a terminal it prints the command to run and fails.
#
# Usage: tools/setup.sh run|test|check|package|release|dist|windows|web
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-run}
case $what in
  run)
    purpose="building and running the program"
    profiles=nocheck,pkg.mandelbrot-vorbel.run
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      profiles+=,pkg.mandelbrot-vorbel.headless
    fi
    ;;
  test)
    purpose="building and testing the program"
    profiles=pkg.mandelbrot-vorbel.run,pkg.mandelbrot-vorbel.desktop
    ;;
  check)
    purpose="checking the sources"
    profiles=nocheck,pkg.mandelbrot-vorbel.run,pkg.mandelbrot-vorbel.checks
    ;;
  package)
    purpose="building the Debian package"
    profiles=pkg.mandelbrot-vorbel.package
    ;;
  release)
    purpose="making a clean Debian root"
    profiles=nocheck,pkg.mandelbrot-vorbel.run,pkg.mandelbrot-vorbel.release
    ;;
  dist)
    purpose="making the upstream tarball"
    ;;
  windows)
    purpose="building and testing the program for Windows"
    profiles=nocheck,pkg.mandelbrot-vorbel.run,pkg.mandelbrot-vorbel.windows
    ;;
  web)
    purpose="building and testing the program for the browser"
    profiles=nocheck,pkg.mandelbrot-vorbel.run,pkg.mandelbrot-vorbel.web
    ;;
  *) echo "usage: $0 run|test|check|package|release|dist|windows|web" >&2; exit 2 ;;
esac
if [ "$what" = dist ]; then
  command -v xz >/dev/null 2>&1 && exit 0
  missing=xz-utils
  install=(apt-get install -y -q --no-install-recommends xz-utils)
else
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
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
  echo "Installing the Debian packages for $purpose: $missing"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
  echo "Installing, through sudo, the Debian packages for $purpose: $missing"
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
  echo "Installing the Debian packages for $purpose through sudo, which asks for your password (installing needs root): $missing"
else
  echo "These Debian packages are missing: $missing" >&2
  echo "Installing them needs root. Run:" >&2
  printf '  sudo apt-get update && sudo' >&2
  printf ' %q' "${install[@]}" >&2
  echo >&2
  exit 1
fi
# No package asks a question, here or through sudo, which passes on only the
# settings given on its command line.
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" "${install[@]}" </dev/null
