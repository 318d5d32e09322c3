#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Writes the upstream tarball build/mandelbrot-vorbel-VERSION.tar.xz: the
# committed tree of HEAD (git archive), under the one folder
# mandelbrot-vorbel-VERSION/, without the Debian packaging (the
# distribution's own, which a Debian source package brings beside the
# tarball) but with debian/control, the one list of the packages that
# building, running and testing need, which the set-up reads: `make run` and
# `make test` work in the unpacked tarball as in a clone. (A Debian source
# package of format 3.0 (quilt) replaces the tarball's debian/ with its
# own.) VERSION is the one that project() names in CMakeLists.txt. Changes
# not yet committed are left out. It needs git and xz, and installs xz-utils
# where it is missing.
#
# With --check it then proves the tarball, in build/dist-check/: it holds
# no more of debian/ than debian/control, and with this commit's debian/
# added, the Debian source package (format 3.0 (quilt), the tarball as its
# .orig.tar.xz) and the binary package build from it, with plain CMake as
# debhelper runs it (no presets, no Makefile) and compiler warnings as
# errors under CI, the unit tests running in the package build as they do on
# a build daemon; lintian finds no error and no warning in either, and
# hardening-check the five protections (tools/deb-check.sh). make package
# checks the same of a package built from the clone. The tarball alone,
# unpacked, is proved where a new user meets it: tools/newcomer.sh dist
# types make run and make test there, in a fresh root, end-to-end tests
# included.
# The tarball that passed, and the package built from it, are recorded for
# the release (tools/tested.sh).
#
# Usage: tools/dist.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

check=
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "dist: the tarball is made from a git clone of the sources; this folder is not one" >&2
  exit 1
fi
tools/setup.sh dist

# The version as project() writes it in the commit that is archived.
version=$(git show HEAD:CMakeLists.txt |
  sed -n -E 's/^project\([A-Za-z]+ VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' | head -n 1)
if [ -z "$version" ]; then
  echo "dist: CMakeLists.txt names no version in project(... VERSION 1.2.3 ...)" >&2
  exit 1
fi
name=mandelbrot-vorbel
top=$name-$version
tarball=build/$top.tar.xz
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "dist: note: the changes not yet committed are not in the tarball"
fi
mkdir -p build
# Written beside its place and moved there whole, so that a failure leaves
# neither a half-written tarball nor the partial file.
trap 'rm -f "$tarball.new"' EXIT
# Every committed file, of debian/ only debian/control; the names are taken
# literally.
files=()
while IFS= read -r -d '' file; do
  if [[ $file != debian/* || $file == debian/control ]]; then
    files+=(":(literal)$file")
  fi
done < <(git ls-tree -r -z --name-only HEAD)
git archive --format=tar --prefix="$top/" HEAD -- "${files[@]}" | xz -9 >"$tarball.new"
mv "$tarball.new" "$tarball"
trap - EXIT
echo "dist: wrote $tarball"
[ -n "$check" ] || exit 0

tools/setup.sh test
tools/setup.sh package
work=build/dist-check
rm -rf "$work"
mkdir -p "$work/package"

# Runs a step with its output in a log of its own; on failure the log's end
# is shown.
step() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "dist: failed: $*; the log is $log" >&2
    exit 1
  fi
}

# The Debian version's upstream part names the .orig.tar.xz; the changelog
# test of the suite has checked that it is one of this version.
debian_version=$(dpkg-parsechangelog -S Version)
upstream=${debian_version#*:}
upstream=${upstream%-*}
cp "$tarball" "$work/package/${name}_$upstream.orig.tar.xz"
tar --extract --xz --file="$tarball" --directory="$work/package"
if [ "$(cd "$work/package/$top" && find debian -mindepth 1)" != debian/control ]; then
  echo "dist: the tarball holds more of debian/ than debian/control" >&2
  exit 1
fi
rm -rf "$work/package/$top/debian"
git archive --format=tar HEAD debian | tar --extract --file=- --directory="$work/package/$top"
# Under CI compiler warnings are errors here too, as in tools/package.sh.
if [ -n "${CI:-}" ]; then
  export DEB_CXXFLAGS_APPEND="${DEB_CXXFLAGS_APPEND:+$DEB_CXXFLAGS_APPEND }-Werror"
fi
step "$work/package.log" bash -c 'cd "$1" && dpkg-buildpackage -us -uc' _ "$work/package/$top"
echo "dist: the Debian package builds from it, unit tests included:" \
  "$(cd "$work/package" && ls ./*.dsc ./*.deb | sed 's|^\./||' | tr '\n' ' ')"

tools/deb-check.sh dist "$(ls "$work"/package/*.changes)"
tools/tested.sh dist build "$top.tar.xz"
# Built from the tarball as Debian builds it, with its unit tests and the
# checks of make package, the package is one that a release takes.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) ;;
  *)
    debs=("$work"/package/*.deb)
    tools/tested.sh package "$work/package" "${debs[@]##*/}"
    ;;
esac
