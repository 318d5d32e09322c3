#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tools/run.sh without a display, as a new user meets it: it says that the
# window is on an invisible display, writes a picture of the window and says
# where, says how to end the program, and then a Ctrl+C (SIGINT to its
# process group, as a terminal sends it) ends everything quietly with status
# 0. Nothing else is printed: no toolkit warning, no broken X connection.
#
# Usage: run-headless.sh RUN_SCRIPT PROGRAM PICTURE_TOOL
set -euo pipefail
run=$1
program=$2
picture_tool=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/mandel-run-test.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "run-headless: $*" >&2
  echo "--- what run.sh printed:" >&2
  cat "$work/out" >&2
  exit 1
}

# The picture lands beside the program, here in the test's own folder.
ln -s "$program" "$work/mandelbrot-vorbel"
# A terminal's foreground job has SIGINT as the system gives it; this
# script's background job would have it ignored, and a program keeps a
# signal ignored that it was started with.
env --default-signal=INT -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR setsid bash "$run" \
  "$work/mandelbrot-vorbel" "$picture_tool" >"$work/out" 2>&1 </dev/null &
pid=$!
deadline=$((SECONDS + 60))
until grep -q 'Ctrl+C' "$work/out"; do
  kill -0 "$pid" 2>/dev/null || fail "it ended before saying how to end it"
  [ "$SECONDS" -lt "$deadline" ] || fail "it did not say how to end it within 60 s"
  sleep 0.1
done

kill -INT -- "-$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "it ended with status $status after Ctrl+C"

expected="No display: the window is on an invisible virtual X display (:N).
A picture of the window: $work/run-screenshot.png
Press Ctrl+C to end the program."
actual=$(sed -E 's/display \(:[0-9]+\)/display (:N)/' "$work/out")
[ "$actual" = "$expected" ] || fail "it printed something else than expected"

# The picture is a PNG of the window's size.
size=$(od -An -tx1 -j16 -N8 "$work/run-screenshot.png" | tr -d ' \n')
[ "$size" = "00000321""00000214" ] || fail "the picture is not 801 x 532 (IHDR size $size)"
