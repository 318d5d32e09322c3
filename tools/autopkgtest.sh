#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the package's own tests (debian/tests) with autopkgtest on the package
# that make package built (build/package/*.deb), as Debian's continuous
# integration runs them: the package and the tests' Depends installed, then
# the desktop tests against the installed /usr/bin/mandelbrot-vorbel. The
# tests run on this machine itself (autopkgtest's null virtualisation), which
# they change: they install packages. Run it where that is wanted, such as a
# throwaway Debian root, as root. What autopkgtest printed is also in
# build/autopkgtest/log, and its summary ends the output.
#
# Usage: tools/autopkgtest.sh   (after make package)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "autopkgtest: the tests install packages on this machine: run it as root, in a root that may change" >&2
  exit 1
fi
shopt -s nullglob
debs=(build/package/*.deb)
shopt -u nullglob
if [ "${#debs[@]}" -eq 0 ]; then
  echo "autopkgtest: no package in build/package/: run make package first" >&2
  exit 1
fi
if ! command -v autopkgtest >/dev/null 2>&1; then
  echo "autopkgtest: installing autopkgtest"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends autopkgtest </dev/null
fi

# The tests' source: the files of the clone as they stand, without what git
# ignores (the build folders), as make package takes them.
out=build/autopkgtest
rm -rf "$out"
mkdir -p "$out/source"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --create --file=- |
  tar --extract --file=- --directory="$out/source"

status=0
autopkgtest --no-built-binaries --output-dir "$out/results" --log-file "$out/log" \
  "${debs[@]}" "$out/source/" -- null || status=$?
echo "autopkgtest: summary:"
cat "$out/results/summary" 2>/dev/null || true
# Anything but 0 is a failure: 2 means a test was skipped, and there is only
# one.
if [ "$status" -ne 0 ]; then
  echo "autopkgtest: failed (status $status); the log is $out/log" >&2
  exit 1
fi
echo "autopkgtest: passed"
