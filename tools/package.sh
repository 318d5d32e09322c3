#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package with debhelper (dpkg-buildpackage -us -uc -b) in
# a copy of the sources under build/package/, so that nothing is written
# beside the clone, then checks it: lintian must report no error and no
# warning, and hardening-check must find every hardening feature. The
# package lands in build/package/.
#
# The tests are `make test`'s; the package build leaves them out (nocheck)
# unless DEB_BUILD_OPTIONS says otherwise.
# Settings: SITE_ADDRESS as for make build.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh check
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

export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck}
(cd "$out/$name-$version" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 ||
  { tail -n 60 "$out/build.log" >&2; echo "package: the build failed; its log is $out/build.log" >&2; exit 1; }

deb=$(ls "$out/${name}_${version}_"*.deb)
lintian --fail-on error,warning "$out/${name}_${version}_"*.changes
rm -rf "$out/unpacked"
dpkg-deb --extract "$deb" "$out/unpacked"
# Control-flow protection is not among the flags that dpkg-buildflags gives
# on Debian 12, so it is not asked for.
hardening-check --nocfprotection "$out/unpacked/usr/bin/$name"
echo "package: $deb"
