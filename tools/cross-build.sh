#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Cross-builds the Debian package for another architecture, as Debian's cross
# builds do (dpkg-buildpackage -a ARCH -Pnocheck), and then runs the unit
# tests built for that architecture under emulation (qemu-user): the
# numbers, pictures, widgets and installation checks that the package build
# runs natively on a build daemon of that architecture. The desktop tests
# (labels desktop and e2e) are left out, as in the package build.
#
# It adds ARCH as a foreign architecture of this machine and installs the
# build dependencies for it, the cross compiler and qemu-user: run it as
# root, where that is wanted, such as a throwaway Debian root. Debian 13 or
# newer: Debian 12's qemu-user (7.2) breaks the processes that the tests
# start. The package lands in build/cross-ARCH/; the logs are there too.
#
# Usage: tools/cross-build.sh ARCH   (a Debian architecture: arm64, armhf,
# riscv64, ppc64el, s390x, ...)
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-}
if ! [[ $arch =~ ^[a-z0-9]+$ ]]; then
  echo "usage: $0 ARCH   (a Debian architecture, such as arm64)" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "cross-build: adding an architecture and installing packages for it needs root" >&2
  exit 1
fi
started=$SECONDS
export DEBIAN_FRONTEND=noninteractive
apt_install=(apt-get install -y -q --no-install-recommends)

# Runs a step with its output in a log of its own; on failure the log's end
# is shown.
out=build/cross-$arch
step() {
  local log=$out/$1
  shift
  if ! "$@" >"$log" 2>&1 </dev/null; then
    tail -n 60 "$log" >&2
    echo "cross-build: failed: $*; the log is $log" >&2
    exit 1
  fi
}
rm -rf "$out"
mkdir -p "$out"

if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
fi
step apt.log apt-get update -q
# The build machine's dpkg-dev knows the architecture's GNU names.
step apt.log "${apt_install[@]}" dpkg-dev
gnu_type=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
gnu_cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)
case $gnu_cpu in
  powerpc64le) qemu=qemu-ppc64le ;;
  i686) qemu=qemu-i386 ;;
  *) qemu=qemu-$gnu_cpu ;;
esac

# The package, as Debian cross-builds it: the build dependencies for ARCH
# without the tests' (nocheck), and the cross compiler.
step apt.log apt-get build-dep -y -q --no-install-recommends -a "$arch" -P nocheck ./
step apt.log "${apt_install[@]}" "crossbuild-essential-$arch"
name=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
source=$out/$name-$version
mkdir -p "$source"
# The files of the clone as they stand, without what git ignores.
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --create --file=- |
  tar --extract --file=- --directory="$source"
package_started=$SECONDS
step package.log bash -c 'cd "$1" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -a "$2" -Pnocheck -us -uc -b' \
  _ "$source" "$arch"
deb=$(ls "$out/${name}_${version#*:}_$arch.deb")
program=$out/unpacked/usr/bin/$name
dpkg-deb --extract "$deb" "$out/unpacked"
built_for=$(dpkg-deb --field "$deb" Architecture)
machine=$(readelf --file-header "$program" | sed -n -E 's/^ *Machine: *//p')
if [ "$built_for" != "$arch" ]; then
  echo "cross-build: $deb is for $built_for, not $arch" >&2
  exit 1
fi
echo "cross-build: built $deb ($((SECONDS - package_started)) s; the program is for: $machine)"

# The unit tests, built for ARCH with the same cross compiler, and run
# under qemu-user, which CTest puts before each test program. The tools
# that the tests run themselves (cmake, appstreamcli, desktop-file-validate)
# are the build machine's.
step apt.log "${apt_install[@]}" qemu-user appstream desktop-file-utils fonts-dejavu-core fonts-liberation
qemu_major=$("$qemu" --version | sed -n -E '1s/.* version ([0-9]+)\..*/\1/p')
if [ "${qemu_major:-0}" -le 7 ]; then
  echo "cross-build: $("$qemu" --version | head -n 1): qemu-user 7 breaks the processes that the tests start; use Debian 13 or newer" >&2
  exit 1
fi
tests_started=$SECONDS
step tests-configure.log cmake -S . -B "$out/tests" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$gnu_cpu" \
  -DCMAKE_CXX_COMPILER="$gnu_type-g++" -DPKG_CONFIG_EXECUTABLE="/usr/bin/$gnu_type-pkg-config" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v "$qemu")"
step tests-build.log cmake --build "$out/tests" -j "${JOBS:-$(nproc)}"
built=$((SECONDS - tests_started))
tests_started=$SECONDS
step tests.log ctest --test-dir "$out/tests" --output-on-failure -j "${JOBS:-$(nproc)}" \
  --no-tests=error --label-exclude '^(desktop|e2e)$'
echo "cross-build: the unit tests for $arch pass under $qemu ($(grep -E '^[0-9]+% tests passed' "$out/tests.log");" \
  "built in $built s, run in $((SECONDS - tests_started)) s)"
echo "cross-build: $arch done in $((SECONDS - started)) s"
