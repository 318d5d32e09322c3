#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Starts the program. On a desktop it simply runs there. Without a display it
# runs on an invisible virtual X display (Xvfb): PICTURE_TOOL (the build's
# window-picture) writes a picture of the window beside the program once the
# window is up, and Ctrl+C ends the program, which closes its window before
# the virtual display goes.
#
# Usage: tools/run.sh PROGRAM [PICTURE_TOOL]
set -euo pipefail
program=$1
picture_tool=${2:-}
picture="$(dirname "$program")/run-screenshot.png"

session=$(mktemp -d "${TMPDIR:-/tmp}/mandelbrot-vorbel-run.XXXXXX")
xvfb_pid=
program_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$session"
}
trap cleanup EXIT

# A private runtime folder where the session gives none, as a desktop would.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$session/runtime"
  export XDG_RUNTIME_DIR="$session/runtime"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$program"
  exit
fi

# The server runs in a session of its own, so that the terminal's Ctrl+C
# reaches the program alone; the server goes only after the program has
# ended. It writes its display number to fd 3 once it accepts clients.
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp \
  3>"$session/display" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [ -s "$session/display" ]; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "run: the virtual X display (Xvfb) did not start:" >&2
    cat "$session/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(tr -d '[:space:]' <"$session/display")"

# The program, started in the background of a script, ignores the terminal's
# Ctrl+C; this script passes it on as TERM, as it does a TERM or HUP sent to
# it alone, and the program closes its window and ends.
trap '[ -n "$program_pid" ] && kill -TERM "$program_pid" 2>/dev/null || true' INT TERM HUP
"$program" &
program_pid=$!
echo "No display: the window is on an invisible virtual X display ($DISPLAY)."

# The helper waits for the window to show and paint, then writes its
# picture; without the helper there is no picture.
if [ -n "$picture_tool" ] && [ -x "$picture_tool" ] && "$picture_tool" "$program_pid" "$picture"; then
  echo "A picture of the window: $picture"
fi
if kill -0 "$program_pid" 2>/dev/null; then
  echo "Press Ctrl+C to end the program."
fi

# wait returns early when a signal arrives; the last one gives the program's
# own status.
while kill -0 "$program_pid" 2>/dev/null; do
  wait "$program_pid" || true
done
status=0
wait "$program_pid" || status=$?
exit "$status"
