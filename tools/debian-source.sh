#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Fetches and unpacks a Debian source package from the archive that this
# machine's apt already uses, whose sources need not name any deb-src line:
# the deb-src lines are made from apt's own deb lines (tools/apt-sources.sh)
# in an apt configuration of this script's own, in a temporary folder, so
# that the machine's apt is left as it was. apt-get source checks the
# source's files against the archive's signed index, as it always does.
#
# Usage: tools/debian-source.sh PACKAGE VERSION FOLDER
#   unpacks PACKAGE's source of VERSION into FOLDER/ (which must not exist)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: $0 PACKAGE VERSION FOLDER" >&2; exit 2; }
package=$1 version=$2 folder=$3
if [ -e "$folder" ]; then
  echo "debian-source: $folder exists already" >&2
  exit 1
fi

apt=$(mktemp -d)
trap 'rm -rf "$apt"' EXIT
mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/work"
"$here/apt-sources.sh" | while read -r uri suite signed components; do
  if [ "$signed" = - ]; then
    echo "deb-src $uri $suite $components"
  else
    echo "deb-src [signed-by=$signed] $uri $suite $components"
  fi
done >"$apt/sources.list"
if [ ! -s "$apt/sources.list" ]; then
  echo "debian-source: apt's sources name no archive for this machine's release" >&2
  exit 1
fi
# apt downloads as its own unprivileged user where it has one.
chmod 755 "$apt" "$apt/lists" "$apt/cache" "$apt/cache/archives" "$apt/work"
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  chown _apt "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/work"
fi
options=(
  -o "Dir::Etc::sourcelist=$apt/sources.list"
  -o "Dir::Etc::sourceparts=$apt/parts"
  -o "Dir::State::Lists=$apt/lists"
  -o "Dir::Cache=$apt/cache"
  -o "APT::Sandbox::Verbose=false"
)
log=$apt/log
if ! apt-get "${options[@]}" update -q >"$log" 2>&1; then
  cat "$log" >&2
  echo "debian-source: apt could not read the archive's source indexes" >&2
  exit 1
fi
if ! (cd "$apt/work" && apt-get "${options[@]}" source -q "$package=$version") >"$log" 2>&1; then
  cat "$log" >&2
  echo "debian-source: apt could not fetch the source of $package $version" >&2
  exit 1
fi
unpacked=$(find "$apt/work" -mindepth 1 -maxdepth 1 -type d)
if [ "$(wc -l <<<"$unpacked")" -ne 1 ]; then
  echo "debian-source: the source of $package $version did not unpack into one folder" >&2
  exit 1
fi
mkdir -p "$(dirname "$folder")"
mv "$unpacked" "$folder"
