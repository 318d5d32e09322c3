#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Proves the program on a Debian release, as a new user meets it: in a clean
# root of that release (debootstrap, variant minbase, with make and git
# added) it clones the commit that this clone has checked out and types the
# README's commands there in a terminal with no locale set
# (tools/newcomer.sh), with compiler warnings as errors.
#
# The pristine root is made from the Debian mirror that this machine's apt
# already uses and kept, stamped, in
# ${DEBIAN_ROOTS:-/var/tmp/mandelbrot-vorbel-roots}/SUITE-ARCH, and made
# again when its stamp is missing or differs, or when it is older than
# RootDays days. Every run works in a throwaway overlay of it, so nothing
# that an earlier run installed is left: a package missing from
# debian/control fails every run. Only the downloaded packages and apt's
# lists are kept between runs, in SUITE-ARCH.cache. The check autopkgtest,
# which comes last, after package, runs in a second throwaway overlay of
# its own, which the built package alone is copied into.
#
# Everything that mounts runs in a mount and PID namespace of its own: the
# overlay and the root's /proc, /sys, /dev/pts, /dev/shm and /tmp are never
# seen outside it, and they go, with every process left in the root, however
# the run ends: when this script ends or is stopped (Ctrl+C, TERM, HUP, or
# even KILL), unshare is killed, and with it the namespace's first process,
# which ends every other one and unmounts the root.
#
# Usage: tools/test-debian.sh, with in the environment
#   SUITE   the release's name (trixie, bookworm, forky; default trixie)
#   ARCH    its architecture (default this machine's; i386 runs natively on
#           amd64)
#   CHECKS  what tools/newcomer.sh does there (default "run test package")
# It needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=${SUITE:-trixie}
arch=${ARCH:-$(dpkg --print-architecture)}
checks=${CHECKS:-run test package}
roots=${DEBIAN_ROOTS:-/var/tmp/mandelbrot-vorbel-roots}
# The suite and the architecture become a folder and arguments of
# debootstrap, the checks arguments of a script: plain words.
if ! [[ $suite =~ ^[a-z][a-z0-9-]*$ ]]; then
  echo "test-debian: SUITE must be a Debian release's name, such as trixie" >&2
  exit 2
fi
if ! [[ $arch =~ ^[a-z][a-z0-9]*$ ]]; then
  echo "test-debian: ARCH must be a Debian architecture's name, such as i386" >&2
  exit 2
fi
if ! [[ $checks =~ ^[a-z0-9-]+( [a-z0-9-]+)*$ ]]; then
  echo "test-debian: CHECKS must be words such as \"run test package\"" >&2
  exit 2
fi
if ! [[ $roots == /* ]]; then
  echo "test-debian: DEBIAN_ROOTS must be an absolute path" >&2
  exit 2
fi
name=$suite-$arch
root=$roots/$name
# The packages that debootstrap adds to the minimal base; a root made with
# another list is made again.
include=make,git
# A pristine root older than this is made again, so that bringing it up to
# date stays a small part of each run.
RootDays=30

# The run itself, inside the namespaces that unshare makes below: this
# script is the first process (PID 1) there.
in_namespace() {
  local mirror=$1 clone=$2 commit=$3 unchecked_dates=$4 started=$SECONDS
  # What is mounted in the root, in order; the exit trap reads it after
  # this function's own variables are gone.
  mounted=()
  # The run's throwaway folders, removed once nothing is mounted in them.
  remove_after=()

  cleanup() {
    local status=$? i
    trap - EXIT INT TERM HUP
    # Only PID 1 of the namespace may do this: kill -1 then reaches every
    # other process in the namespace (a test server left behind, say), and
    # nothing outside it.
    if [ "$$" -eq 1 ]; then
      kill -KILL -1 2>/dev/null || true
    fi
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount "${mounted[i]}" 2>/dev/null || umount --lazy "${mounted[i]}" || true
    done
    for i in "${remove_after[@]}"; do
      remove_tree "$i" || true
    done
    exit "$status"
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP

  # A long command runs in the background while the script waits for it, so
  # that a signal is handled at once rather than once the command has ended.
  run() {
    "$@" &
    wait "$!"
  }

  mount_in_root() {
    local type=$1 options=$2 where=$root/$3
    mount -t "$type" -o "$options" "$type" "$where"
    mounted+=("$where")
  }

  # Nothing may still be mounted inside a folder that is removed.
  remove_tree() {
    local inside
    inside=$(findmnt --list --noheadings --output TARGET |
      awk -v dir="$1" '$0 == dir || index($0, dir "/") == 1')
    if [ -n "$inside" ]; then
      echo "test-debian: $1 is left alone: something is still mounted in it:" >&2
      echo "$inside" >&2
      return 1
    fi
    rm -rf --one-file-system "$1"
  }

  local stamp="suite=$suite arch=$arch mirror=$mirror include=$include"
  local stamp_file=$root/.mandelbrot-vorbel-root
  if [ ! -f "$stamp_file" ] || [ "$(cat "$stamp_file")" != "$stamp" ] ||
    [ -n "$(find "$stamp_file" -mtime "+$RootDays")" ]; then
    # A root without its stamp was left half made, or made from another
    # mirror or package list: it is made again, in a folder of its own that
    # takes the root's place only once debootstrap has finished.
    echo "test-debian: making a clean $suite $arch root in $root from $mirror"
    remove_tree "$root.new"
    # debootstrap knows the released suites by name; a newer one (testing)
    # is made the way unstable is.
    local script=()
    if [ ! -e "/usr/share/debootstrap/scripts/$suite" ]; then
      script=(/usr/share/debootstrap/scripts/sid)
    fi
    mkdir -p "$roots"
    if ! run debootstrap --variant=minbase --arch="$arch" --include="$include" "$suite" "$root.new" "$mirror" \
      "${script[@]}" >"$roots/$name.debootstrap.log" 2>&1; then
      tail -n 30 "$roots/$name.debootstrap.log" >&2
      echo "test-debian: debootstrap failed; its log is $roots/$name.debootstrap.log" >&2
      exit 1
    fi
    remove_tree "$root"
    mv "$root.new" "$root"
    printf '%s\n' "$stamp" >"$stamp_file"
  else
    echo "test-debian: a throwaway copy of the pristine $suite $arch root in $root"
  fi

  local pristine=$root

  # A throwaway root of its own for one step of the run (LABEL): the
  # pristine one with every change written beside it, in
  # SUITE-ARCH.LABEL, thrown away at the end; a run that was killed left its
  # folder. Sets root to it, with the commit alone cloned into it where a new
  # user would have it, at $root/root/mandelbrot-vorbel.
  fresh_root() {
    local label=$1 run_dir=$roots/$name.$1
    remove_tree "$run_dir"
    mkdir -p "$run_dir/changes" "$run_dir/overlay-work" "$run_dir/root"
    mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$run_dir/changes,workdir=$run_dir/overlay-work" \
      "$run_dir/root"
    mounted+=("$run_dir/root")
    remove_after+=("$run_dir")
    root=$run_dir/root

    # What apt downloads is kept for the next run.
    local cache=$roots/$name.cache
    mkdir -p "$cache/archives/partial" "$cache/lists/partial"
    mount --bind "$cache/archives" "$root/var/cache/apt/archives"
    mounted+=("$root/var/cache/apt/archives")
    mount --bind "$cache/lists" "$root/var/lib/apt/lists"
    mounted+=("$root/var/lib/apt/lists")

    mount_in_root proc nosuid,nodev,noexec proc
    mount_in_root sysfs ro,nosuid,nodev,noexec sys
    mount_in_root devpts newinstance,ptmxmode=0666,mode=0620,gid=5 dev/pts
    # Terminals are made in the root's own devpts.
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mounted+=("$root/dev/ptmx")
    mount_in_root tmpfs nosuid,nodev,mode=1777 dev/shm
    mount_in_root tmpfs nosuid,nodev,mode=1777 tmp
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # The root's apt judges the mirror's release files as this machine's apt
    # does (a mirror that serves a fixed date has release files that are out
    # of date on purpose).
    local apt_dates=$root/etc/apt/apt.conf.d/50mandelbrot-vorbel-mirror-dates option
    rm -f "$apt_dates"
    for option in $unchecked_dates; do
      printf '%s "false";\n' "$option" >>"$apt_dates"
    done

    local work=$root/root/mandelbrot-vorbel
    remove_tree "$work"
    git init --quiet "$work"
    git -C "$clone" push --quiet "$work" "$commit:refs/heads/check"
    git -C "$work" checkout --quiet check
  }

  # Runs a command in the clone inside the root, once the root is up to
  # date: with no locale, as in a minimal root or a container, and a
  # terminal's TERM.
  in_root() {
    run chroot "$root" /usr/bin/env -i \
      HOME=/root TERM=xterm CI=true \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -euo pipefail -c '
        export DEBIAN_FRONTEND=noninteractive
        log=$(mktemp)
        if ! { apt-get update -q && apt-get dist-upgrade -y -q; } >"$log" 2>&1; then
          cat "$log" >&2
          echo "test-debian: the root could not be brought up to date" >&2
          exit 1
        fi
        rm -f "$log"
        cd /root/mandelbrot-vorbel
        "$@"
        apt-get autoclean -q >/dev/null' in-root "$@" 9>&-
  }

  # The package's own tests run in a root of their own, which holds nothing
  # but the package that an earlier check built here and what autopkgtest
  # installs for them (their Depends, and autopkgtest itself): a Depends
  # missing from debian/tests/control fails them, as it would on Debian's
  # own testbeds.
  local first=() autopkgtest=false check
  for check in $checks; do
    if [ "$check" = autopkgtest ]; then
      autopkgtest=true
    elif [ "$autopkgtest" = true ]; then
      echo "test-debian: autopkgtest must come last in CHECKS" >&2
      exit 2
    else
      first+=("$check")
    fi
  done
  if [ "$autopkgtest" = true ] && [[ " ${first[*]} " != *" package "* ]]; then
    echo "test-debian: autopkgtest tests the package that \"package\" builds: name package first in CHECKS" >&2
    exit 2
  fi

  if [ "${#first[@]}" -gt 0 ]; then
    fresh_root run
    echo "test-debian: $suite $arch, commit $commit: ${first[*]}"
    in_root tools/newcomer.sh "${first[@]}"
  fi
  if [ "$autopkgtest" = true ]; then
    local built=$root/root/mandelbrot-vorbel/build/package
    fresh_root autopkgtest
    echo "test-debian: $suite $arch, commit $commit: autopkgtest, in a root of its own"
    mkdir -p "$root/root/mandelbrot-vorbel/build/package"
    cp "$built"/*.deb "$root/root/mandelbrot-vorbel/build/package/"
    in_root tools/autopkgtest.sh
  fi
  echo "test-debian: $suite $arch passed: $checks, commit $commit ($((SECONDS - started)) s)"
}

if [ "${MANDELBROT_VORBEL_IN_NAMESPACE:-}" = 1 ]; then
  in_namespace "$@"
  exit
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "test-debian: making and entering a Debian root needs root: run it as root or with sudo" >&2
  exit 1
fi
tools/setup.sh release

# The mirror that serves this machine's own release, from apt's sources
# (tools/apt-sources.sh reads both of their formats).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$(tools/apt-sources.sh | awk -v codename="$codename" '$2 == codename { print $1; exit }')
mirror=${mirror%% *}
if [ -z "$mirror" ]; then
  echo "test-debian: apt's sources name no Debian mirror for this machine's release ($codename)" >&2
  exit 1
fi

# The checks of a release file's dates that this machine's apt leaves out
# (Check-Valid-Until, Check-Date); the root's apt leaves out the same.
unchecked_dates=
for option in Acquire::Check-Valid-Until Acquire::Check-Date; do
  case $(apt-config dump --no-empty --format '%v%n' "$option" | awk 'NR == 1') in
    false | no | off | 0) unchecked_dates+="$option " ;;
  esac
done

clone=$(git rev-parse --show-toplevel)
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "test-debian: note: the changes not yet committed are not part of the check"
fi

case $roots/ in
  "$clone"/*) echo "test-debian: the roots must be kept outside the clone, not in $roots" >&2; exit 2 ;;
esac
mkdir -p "$roots"
# One run at a time in each root; another run waits for it.
exec 9>"$roots/$name.lock"
if ! flock --nonblock 9; then
  echo "test-debian: another run is using the $suite $arch root; waiting for it"
  flock 9
fi

# unshare waits for the namespace's first process, which it ends (TERM)
# when it is killed itself; it is killed when this script is stopped, and,
# through setpriv, when this script is killed.
status=0
MANDELBROT_VORBEL_IN_NAMESPACE=1 SUITE=$suite ARCH=$arch CHECKS=$checks DEBIAN_ROOTS=$roots \
  setpriv --pdeathsig KILL \
  unshare --mount --propagation private --pid --fork --kill-child=TERM \
  "$PWD/tools/test-debian.sh" "$mirror" "$clone" "$commit" "$unchecked_dates" </dev/null &
namespace=$!
trap 'kill -KILL "$namespace" 2>/dev/null || true' INT TERM HUP
wait "$namespace" || status=$?
exit "$status"
