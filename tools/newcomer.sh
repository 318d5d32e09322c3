#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The README's commands typed as a new user types them: in a terminal (a
# pseudo-terminal made by script(1)), in the clone's folder, with whatever
# locale the caller's environment has (none, for test-debian.sh). Each check
# is one of:
#   run      `make run` typed into an interactive shell, without a display:
#            it says where the window is, writes its picture, says how to
#            end it, and a Ctrl+C typed into the terminal, which reaches the
#            foreground job as on any desktop, ends it with nothing more
#            said and the status that the shell gives any command ended by
#            Ctrl+C (130)
#   test     `make test`
#   package  `make package`
#   sudo     the set-up as a desktop user with sudo rights and a password,
#            on a machine that lacks the packages (so it comes first): with
#            no terminal it prints the command to run and fails; typed in a
#            terminal, it says in one line what it installs and why, and sudo
#            asks for the password, which the check types in
#   dist     `make dist`, then, in the unpacked tarball, as a new user who
#            has the tarball alone: the checks run and test (plain CMake on
#            the tarball is debhelper's, in tools/dist.sh --check and in
#            make package)
#   check    `make format-check tidy reuse-lint`
#   release  the set-up of `make test-debian` (debootstrap and Debian's
#            keys), and debootstrap then at hand
# and further ones that other scripts carry out in the same place:
#   autopkgtest  the built package's own tests (tools/autopkgtest.sh)
#   cross-ARCH   the package cross-built for ARCH, its unit tests under
#                emulation (tools/cross-build.sh ARCH)
# sudo and dist change the machine (a user, packages): they are for a
# throwaway root such as test-debian.sh's, run as root.
#
# Usage: tools/newcomer.sh CHECK...
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/mandelbrot-vorbel-newcomer.XXXXXX")
chmod 755 "$work"
# A check's standard error that is kept in $errors while it runs.
errors=
trap '[ -z "$errors" ] || cat "$errors" >&2; rm -rf "$work"' EXIT

# Starts $command in a terminal of its own, in the background, with the
# environment settings given: the output, as the terminal shows it, goes to
# standard output and to $work/NAME.out, and what is written to file
# descriptor 7 is typed into the terminal. Sets session to script's
# process. The terminal's programs take Ctrl+C as a desktop's do, whatever
# this script was started with (a background job of a script ignores it).
# Before the command, RUNAS (a user's name) switches to that user.
command=
session=
in_terminal() {
  local name=$1
  shift
  local as=()
  [ -n "${RUNAS:-}" ] && as=(runuser -u "$RUNAS" --)
  mkfifo "$work/$name.keys"
  env --default-signal=INT "${as[@]}" env "$@" \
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

# Waits until the terminal shows a line that matches PATTERN (an extended
# regular expression); fails when the command ends first or after LIMIT s.
shown() {
  local name=$1 pattern=$2 limit=$3 what=$4
  local deadline=$((SECONDS + limit))
  until tr -d '\r' <"$work/$name.out" | grep -q -E "$pattern"; do
    if ! kill -0 "$session" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      ended || true
      echo "newcomer: $what ended, or took $limit s, before showing /$pattern/" >&2
      return 1
    fi
    sleep 0.2
  done
}

# An interactive shell, as a terminal window holds; its prompt tells it
# apart from what the commands say, and it writes no escape sequences
# around what is typed.
check_run() {
  cat >"$work/bashrc" <<'RC'
PS1='newcomer$ '
bind 'set enable-bracketed-paste off'
RC
  command="bash --noprofile --rcfile $work/bashrc -i"
  in_terminal run
  printf 'make run\r' >&7
  shown run '^Press Ctrl\+C' 1800 "make run" || return 1
  printf '\003' >&7
  shown run '^newcomer\$ $' 60 "make run, after Ctrl+C," || return 1
  # shellcheck disable=SC2016 # the shell in the terminal expands $?
  printf 'echo "make run ended with status $?"\r' >&7
  shown run '^make run ended with status [0-9]+$' 60 "the shell" || return 1
  printf 'exit\r' >&7
  ended || true
  local out status said
  out=$(tr -d '\r' <"$work/run.out")
  status=$(sed -n -E 's/^make run ended with status ([0-9]+)$/\1/p' <<<"$out")
  # What make, run.sh and the program said, from the line that names the
  # virtual display up to the shell's next prompt; the terminal echoes ^C.
  said=$(sed -n '/^No display: /,/^newcomer\$ /p' <<<"$out" | sed '$d' |
    sed -E 's/display \(:[0-9]+\)/display (:N)/')
  local expected="No display: the window is on an invisible virtual X display (:N).
A picture of the window: build/run-screenshot.png
Press Ctrl+C to end the program.
^C"
  if [ "$status" != 130 ] || [ "$said" != "$expected" ] || [ ! -s build/run-screenshot.png ]; then
    echo "newcomer: make run, ended by Ctrl+C with status $status, said:" >&2
    printf '%s\n' "$said" >&2
    echo "newcomer: expected status 130, build/run-screenshot.png written, and:" >&2
    printf '%s\n' "$expected" >&2
    return 1
  fi
  echo "newcomer: make run: the window's picture written; Ctrl+C ended it, nothing more said, status 130"
}

# The set-up's own report of what it installs is no error.
check_setup_words() {
  local name=$1
  if tr -d '\r' <"$work/$name.out" | grep '^Installing ' | grep -q -i 'error'; then
    echo "newcomer: make $name: a successful set-up spoke of an error:" >&2
    tr -d '\r' <"$work/$name.out" | grep '^Installing ' >&2
    return 1
  fi
}

fail() {
  echo "newcomer: $*" >&2
  return 1
}

check_sudo() {
  [ "$(id -u)" -eq 0 ] || fail "sudo: it makes a user: run it as root, in a throwaway root"
  ! command -v cmake >/dev/null 2>&1 || fail "sudo: cmake is installed already: this check must come first"
  local user=newcomer password home
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo >"$work/sudo-install.log" 2>&1 ||
    { cat "$work/sudo-install.log" >&2; fail "sudo: sudo could not be installed"; }
  # A desktop's machine knows its own name; sudo looks it up. A minimal root
  # may have no /etc/hosts at all.
  grep -s -q -w -F "$(hostname)" /etc/hosts || printf '127.0.1.1\t%s\n' "$(hostname)" >>/etc/hosts
  password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
  useradd --create-home --shell /bin/bash --groups sudo "$user"
  printf '%s:%s\n' "$user" "$password" | chpasswd
  home=$(getent passwd "$user" | cut -d: -f6)
  git clone --quiet "$PWD" "$home/mandelbrot-vorbel"
  chown -R "$user:" "$home/mandelbrot-vorbel"

  # Without a terminal: the command to type, and a failure.
  local status=0 out
  out=$(runuser -u "$user" -- bash -c 'cd ~/mandelbrot-vorbel && make build' </dev/null 2>&1) || status=$?
  printf '%s\n' "$out"
  if [ "$status" -eq 0 ] || ! grep -q -x 'Installing them needs root. Run:' <<<"$out" ||
    ! grep -q -E '^  sudo apt-get update && sudo apt-get build-dep .* /home/newcomer/mandelbrot-vorbel$' <<<"$out"; then
    fail "sudo: without a terminal, the set-up did not print the command to run and fail"
  fi
  echo "newcomer: sudo: without a terminal, the set-up printed the command to run, and failed"

  # In a terminal: one line, then sudo's own prompt for the password.
  command="cd ~/mandelbrot-vorbel && make build"
  RUNAS=$user in_terminal sudo HOME="$home" USER="$user" LOGNAME="$user"
  shown sudo "^\[sudo\] password for $user: " 1800 "make build" || return 1
  printf '%s\r' "$password" >&7
  status=0
  ended || status=$?
  out=$(tr -d '\r' <"$work/sudo.out")
  local lines
  lines=$(grep -c -E '^Installing the Debian packages for building and running the program through sudo, which asks for your password \(installing needs root\): .' <<<"$out" || true)
  if [ "$status" -ne 0 ] || [ "$lines" != 1 ] || grep -q -F "$password" <<<"$out" || grep -q '^debconf: unable to initialize frontend' <<<"$out" ||
    [ ! -x "$home/mandelbrot-vorbel/build/mandelbrot-vorbel" ]; then
    fail "sudo: in a terminal, make build ended with status $status, with $lines line(s) saying what it installs" \
      "(1 expected), the password shown, debconf unable to start, or the program not built"
  fi
  echo "newcomer: sudo: in a terminal, one line said what it installs, sudo asked for the password, and the program was built"
}

check_dist() {
  make dist
  local tarball
  tarball=$(ls build/mandelbrot-vorbel-*.tar.xz)
  local unpacked=$PWD/build/newcomer-dist
  rm -rf "$unpacked"
  mkdir "$unpacked"
  tar --extract --file="$tarball" --directory="$unpacked"
  local top
  top=$(ls -d "$unpacked"/mandelbrot-vorbel-*)
  [ ! -e "$top/.git" ] || fail "dist: the tarball holds .git"
  echo "newcomer: dist: unpacked $tarball in $top; its own checks run and test follow"
  "$top/tools/newcomer.sh" run test
}

for check in "$@"; do
  echo "newcomer: $check, in $(locale 2>/dev/null | sed -n 's/^LC_CTYPE=//p' | tr -d '"') and a terminal"
  case $check in
    run)
      check_run
      check_setup_words run
      ;;
    test | package)
      command="make $check"
      in_terminal "$check"
      ended
      check_setup_words "$check"
      ;;
    sudo)
      # Its own steps, which pass, print nothing on standard error (what the
      # set-up says is its output, in the terminal): what they print is
      # kept, and shown once the check has ended, however it ends.
      errors=$work/sudo.err
      check_sudo 2>"$errors"
      if [ -s "$errors" ]; then
        fail "sudo: the passing check printed on standard error what follows"
      fi
      errors=
      ;;
    dist) check_dist ;;
    check)
      command="make format-check tidy reuse-lint"
      in_terminal check
      ended
      check_setup_words check
      ;;
    release)
      command="tools/setup.sh release && debootstrap --version && test -s /usr/share/keyrings/debian-archive-keyring.gpg"
      in_terminal release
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
