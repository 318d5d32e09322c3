#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package with debhelper (dpkg-buildpackage -us -uc -b) in
# a copy of the sources under build/package/, so that nothing is written
# beside the clone, then checks it (tools/deb-check.sh): lintian must report
# no error and no warning, and hardening-check must find the five
# protections that debian/rules asks for. The package lands in
# build/package/; what passed is printed.
#
# The package build runs the unit tests, headless, as a build daemon does;
# the desktop tests are autopkgtest's (tools/autopkgtest.sh) and make test's.
# DEB_BUILD_OPTIONS=nocheck leaves the unit tests out too. What passed with
# its unit tests is recorded for the release (tools/tested.sh).
# Settings: SITE_ADDRESS as for make build.
set -euo pipefail
cd "$(dirname "$0")/.."

# The upstream tarball carries debian/control alone, as the list of packages
# to install; the packaging is the Debian source package's.
if [ ! -f debian/rules ] || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "package: the Debian package is built from a git clone of the sources, with its debian/ folder;" \
    "this folder is not one (an unpacked upstream tarball, say)" >&2
  exit 1
fi
tools/setup.sh package
out=build/package
name=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
mkdir -p "$out/$name-$version"
# The files of the clone as they stand, committed or not, without what git
# ignores (the build folders).
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --create --file=- |
  tar --extract --file=- --directory="$out/$name-$version"

# Without its tests the build needs none of their packages: the nocheck
# profile says so to dpkg-buildpackage.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) export DEB_BUILD_PROFILES="${DEB_BUILD_PROFILES:+$DEB_BUILD_PROFILES }nocheck" ;;
esac
# Under CI compiler warnings are errors here too, through the flags that
# dpkg-buildflags adds for the one who builds.
if [ -n "${CI:-}" ]; then
  export DEB_CXXFLAGS_APPEND="${DEB_CXXFLAGS_APPEND:+$DEB_CXXFLAGS_APPEND }-Werror"
fi
(cd "$out/$name-$version" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 ||
  { tail -n 60 "$out/build.log" >&2; echo "package: the build failed; its log is $out/build.log" >&2; exit 1; }

deb=$(ls "$out/${name}_${version}_"*.deb)
echo "package: built $deb"

changes=$(ls "$out/${name}_${version}_"*.changes)
tools/deb-check.sh package "$changes"
# Built without its unit tests, the package is not one that a release takes.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) ;;
  *)
    debs=("$out"/*.deb)
    tools/tested.sh package "$out" "${debs[@]##*/}"
    ;;
esac
