#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command of the browser's build where Debian gives the Qt that the
# browser's build needs: Qt 6.8 or later, whose platform for the browser
# follows a zoom, speaks to screen readers and is supported with Debian's
# emscripten of the same release (Debian 13: Qt 6.8.2, emscripten 3.1.69).
# Where this machine's Debian has it, the command runs here. Otherwise
# (Debian 12, Qt 6.4) it runs in a Debian 13 root, made once by debootstrap
# from the mirror that this machine's apt already uses and kept in
# ${DEBIAN_ROOTS:-/var/tmp/mandelbrot-vorbel-roots}/trixie-ARCH-web with the
# packages that the browser's build installs there (tools/setup.sh web);
# it is made again when older than RootDays days. The clone and the Qt
# cache (QT_BUILDS) are seen in the root at their own paths, so the builds
# made there are this clone's build-web/ and build/web/. Entering the root
# needs root; what is mounted for it lives in a mount namespace of the
# command's own, and goes with it.
#
# Usage: tools/web-root.sh COMMAND [ARGUMENT...]   (COMMAND relative to the clone)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

# The Qt that Debian gives here, installed or to be installed.
qt_here=$(apt-cache show --no-all-versions qt6-base-dev 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
if [ -n "$qt_here" ] && dpkg --compare-versions "$qt_here" ge 6.8; then
  exec "$@"
fi

suite=trixie
arch=$(dpkg --print-architecture)
roots=${DEBIAN_ROOTS:-/var/tmp/mandelbrot-vorbel-roots}
cache=${QT_BUILDS:-/var/tmp/mandelbrot-vorbel-qt}
root=$roots/$suite-$arch-web
RootDays=30
if [ "$(id -u)" -ne 0 ]; then
  echo "web-root: this Debian's Qt ($qt_here) is older than the browser's build needs (6.8);" \
    "it builds in a Debian 13 root, which needs root: run it as root or with sudo" >&2
  exit 1
fi
case $roots in /*) ;; *) echo "web-root: DEBIAN_ROOTS must be an absolute path" >&2; exit 2 ;; esac
case $cache in /*) ;; *) echo "web-root: QT_BUILDS must be an absolute path" >&2; exit 2 ;; esac
tools/setup.sh release

clone=$(git rev-parse --show-toplevel)
# A worktree's history is in the main clone's folder, which is seen too.
history=$(cd "$(git rev-parse --git-common-dir)" && pwd)
mkdir -p "$roots" "$cache"
exec 9>"$root.lock"
flock 9

stamp_file=$root/.mandelbrot-vorbel-root
if [ ! -f "$stamp_file" ] || [ -n "$(find "$stamp_file" -mtime "+$RootDays")" ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror=$(tools/apt-sources.sh | awk -v codename="$codename" '$2 == codename { print $1; exit }')
  if [ -z "$mirror" ]; then
    echo "web-root: apt's sources name no Debian mirror for this machine's release" >&2
    exit 1
  fi
  echo "web-root: making a $suite $arch root for the browser's build in $root from $mirror" >&2
  rm -rf --one-file-system "$root.new"
  if ! debootstrap --variant=minbase --arch="$arch" --include=make,git,dpkg-dev "$suite" "$root.new" "$mirror" \
    >"$roots/$suite-$arch-web.debootstrap.log" 2>&1; then
    tail -n 30 "$roots/$suite-$arch-web.debootstrap.log" >&2
    echo "web-root: debootstrap failed; its log is $roots/$suite-$arch-web.debootstrap.log" >&2
    exit 1
  fi
  # The root's apt judges the mirror's release files as this machine's does.
  for option in Acquire::Check-Valid-Until Acquire::Check-Date; do
    case $(apt-config dump --no-empty --format '%v%n' "$option" | awk 'NR == 1') in
      false | no | off | 0) printf '%s "false";\n' "$option" >>"$root.new/etc/apt/apt.conf.d/50mandelbrot-vorbel-mirror-dates" ;;
    esac
  done
  rm -rf --one-file-system "$root"
  mv "$root.new" "$root"
  echo "suite=$suite arch=$arch" >"$stamp_file"
fi

# In a mount namespace of its own: the mounts go when the command ends.
exec unshare --mount --propagation private --fork bash -euo pipefail -c '
  root=$1 clone=$2 history=$3 cache=$4
  shift 4
  # The root'"'"'s own /tmp first: the clone may live in the machine'"'"'s.
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  for folder in "$clone" "$history" "$cache"; do
    mkdir -p "$root$folder"
    mount --bind "$folder" "$root$folder"
  done
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  settings=(HOME=/root "TERM=${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive "QT_BUILDS=$cache"
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory "GIT_CONFIG_VALUE_0=$clone")
  for name in CI JOBS SITE_ADDRESS SOURCE_DATE_EPOCH QT_RCC_SOURCE_DATE_OVERRIDE; do
    if [ -n "${!name+set}" ]; then settings+=("$name=${!name}"); fi
  done
  # The packages that the command installed are not kept as downloads.
  exec chroot "$root" /usr/bin/env -i "${settings[@]}" bash -c \
    "cd \"\$0\" && { \"\$@\"; status=\$?; apt-get clean; exit \$status; }" "$clone" "$@"
' web-root "$root" "$clone" "$history" "$cache" "$@"
