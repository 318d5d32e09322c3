#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The README's commands typed as a new user types them: in a terminal (a
# pseudo-terminal made by script(1)), in the clone's folder, with whatever
# locale the caller's environment has (none, for test-debian.sh). Each check
# is one of:
#   run      `make run` without a display: it says where the window is,
#            writes its picture, says how to end it, and a Ctrl+C typed into
#            the terminal ends it quietly with status 0
#   test     `make test`
#   package  `make package`
#   check    `make format-check tidy reuse-lint`
#   release  the set-up of `make test-debian` (debootstrap and Debian's
#            keys), and debootstrap then at hand
# and further ones that other scripts carry out in the same place:
#   autopkgtest  the built package's own tests (tools/autopkgtest.sh)
#   cross-ARCH   the package cross-built for ARCH, its unit tests under
#                emulation (tools/cross-build.sh ARCH)
# Usage: tools/newcomer.sh CHECK...
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/mandelbrot-vorbel-newcomer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Starts a command line in a terminal of its own, in the background: its
# output, as the terminal shows it, goes to standard output and to
# $work/NAME.out, and what is written to file descriptor 7 is typed into the
# terminal. Sets session to script's process.
session=
in_terminal() {
  local name=$1 command=$2
  mkfifo "$work/$name.keys"
  script --quiet --flush --return --command "$command" /dev/null \
    <"$work/$name.keys" >"$work/$name.out" 2>&1 &
  session=$!
  exec 7>"$work/$name.keys"
  tail --lines=+1 --follow --pid="$session" "$work/$name.out" &
}

# Waits for the command in the terminal to end, and returns its status.
ended() {
  local status=0
  wait "$session" || status=$?
  exec 7>&-
  wait
  return "$status"
}

check_run() {
  in_terminal run "make run"
  local deadline=$((SECONDS + 1800))
  until grep -q 'Press Ctrl+C' "$work/run.out"; do
    if ! kill -0 "$session" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      ended || true
      echo "newcomer: make run ended, or took 30 min, before saying how to end it" >&2
      return 1
    fi
    sleep 0.2
  done
  printf '\003' >&7
  local status=0
  ended || status=$?
  # What the program and run.sh said, from the line that names the virtual
  # display on; the terminal ends its lines with CR LF and echoes the ^C.
  local said
  said=$(tr -d '\r' <"$work/run.out" | sed -n '/^No display: /,$p' | sed -E 's/display \(:[0-9]+\)/display (:N)/')
  local expected="No display: the window is on an invisible virtual X display (:N).
A picture of the window: build/run-screenshot.png
Press Ctrl+C to end the program.
^C"
  if [ "$status" -ne 0 ] || [ "$said" != "$expected" ] || [ ! -s build/run-screenshot.png ]; then
    echo "newcomer: make run, ended by Ctrl+C with status $status, said:" >&2
    printf '%s\n' "$said" >&2
    echo "newcomer: expected (and build/run-screenshot.png written):" >&2
    printf '%s\n' "$expected" >&2
    return 1
  fi
  echo "newcomer: make run: the window's picture written, Ctrl+C ended it quietly"
}

# The set-up's own report of what it installs is no error.
check_setup_words() {
  local name=$1
  if tr -d '\r' <"$work/$name.out" | grep '^Installing the missing Debian packages:' | grep -q -i 'error'; then
    echo "newcomer: make $name: a successful set-up spoke of an error:" >&2
    tr -d '\r' <"$work/$name.out" | grep '^Installing the missing Debian packages:' >&2
    return 1
  fi
}

for check in "$@"; do
  echo "newcomer: $check, in $(locale 2>/dev/null | sed -n 's/^LC_CTYPE=//p' | tr -d '"') and a terminal"
  case $check in
    run)
      check_run
      check_setup_words run
      ;;
    test | package)
      in_terminal "$check" "make $check"
      ended
      check_setup_words "$check"
      ;;
    check)
      in_terminal check "make format-check tidy reuse-lint"
      ended
      check_setup_words check
      ;;
    release)
      in_terminal release "tools/setup.sh release && debootstrap --version && test -s /usr/share/keyrings/debian-archive-keyring.gpg"
      ended
      check_setup_words release
      ;;
    autopkgtest) tools/autopkgtest.sh ;;
    cross-*) tools/cross-build.sh "${check#cross-}" ;;
    *)
      echo "newcomer: unknown check $check" >&2
      exit 2
      ;;
  esac
done
