#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Checks a built Debian package, as tools/package.sh and tools/dist.sh
# --check build it: lintian must report no error and no warning in what the
# .changes file names (the binary package, and the source package where it
# was built too), and hardening-check must find in the program the five
# protections that debian/rules asks for. What passed is printed, after
# WHO: (the script that built it).
#
# Usage: tools/deb-check.sh WHO CHANGES
set -euo pipefail
who=$1
changes=$2
folder=$(dirname "$changes")

# lintian warns against running as root, and rightly: it unpacks what it
# checks. As root it checks a copy of the package's files as the
# unprivileged user nobody.
if [ "$(id -u)" -eq 0 ]; then
  lintian_dir=$(mktemp -d)
  trap 'rm -rf "$lintian_dir"' EXIT
  find "$folder" -maxdepth 1 -type f -exec cp -t "$lintian_dir" {} +
  chown -R nobody:nogroup "$lintian_dir"
  (cd "$lintian_dir" &&
    HOME=$lintian_dir TMPDIR=$lintian_dir setpriv --reuid=nobody --regid=nogroup --clear-groups \
      lintian --fail-on error,warning "$(basename "$changes")")
  echo "$who: lintian (as nobody): no error, no warning"
else
  lintian --fail-on error,warning "$changes"
  echo "$who: lintian: no error, no warning"
fi

# The protections that debian/rules asks for, each of which hardening-check
# must report as present. Newer versions check more (control-flow and branch
# protection, which the compiler flags of Debian 12 do not give); those
# lines, and the exit status that they set, are not this package's promise.
name=mandelbrot-vorbel
deb=$(ls "$folder/${name}_"*.deb)
unpacked=$(mktemp -d)
trap 'rm -rf "${lintian_dir:-}" "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
report=$(hardening-check "$unpacked/usr/bin/$name" 2>&1) || true
missing=()
for protection in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  grep -q -x -E "[[:space:]]*$protection: yes( .*)?" <<<"$report" || missing+=("$protection")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "$report" >&2
  printf '%s: hardening-check does not find: %s\n' "$who" "${missing[@]}" >&2
  exit 1
fi
echo "$who: hardening-check: PIE, stack protector, fortify, read-only relocations, immediate binding"
