#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs one end-to-end test driver on a desktop of its own: a new Xvfb server
# on a display number it picks itself, the openbox window manager, and, first
# on the program's PATH, a stand-in for the desktop's URL opener (xdg-open)
# that records what it is asked to open. Everything started here is ended on
# the way out, whether the test passed or not.
#
# Usage: run-e2e.sh DRIVER PROGRAM OUTPUT_DIR [DRIVER_ARGUMENTS...]
# E2E_TIMEOUT (seconds, default 170) bounds the driver's whole run.
set -euo pipefail

driver=$1
program=$2
output=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run-e2e: $tool is missing; tools/setup.sh test installs it" >&2
    exit 1
  fi
done

# Screenshots that an earlier failed run of this driver left.
rm -f "$output/failed-$(basename "$driver")-"*.png

session=$(mktemp -d "${TMPDIR:-/tmp}/mandel-e2e.XXXXXX")
xvfb_pid=
wm_pid=

# Ends only what this run started: the window manager and the server by
# their ids, and programs the driver left running, recognised by their ids
# and their executable.
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -f "$session/pids" ]; then
    while read -r pid; do
      if [ -e "/proc/$pid/exe" ] && [ "/proc/$pid/exe" -ef "$program" ]; then
        kill -KILL "$pid" 2>/dev/null || true
      fi
    done <"$session/pids"
  fi
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    for log in "$session"/xvfb.log "$session"/wm.log "$session"/program-*.err; do
      [ -s "$log" ] || continue
      echo "--- $(basename "$log") (last lines)" >&2
      tail -n 40 "$log" >&2
    done
  fi
  rm -rf "$session"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server writes its display number to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -dpi 96 -nolisten tcp -noreset \
  3>"$session/display" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [ -s "$session/display" ]; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "run-e2e: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.02
done
display=":$(tr -d '[:space:]' <"$session/display")"

mkdir -p "$session/bin" "$session/home" "$session/runtime"
chmod 700 "$session/runtime"
# One line per request: the arguments, separated by tabs.
cat >"$session/bin/xdg-open" <<'EOF'
#!/bin/sh
IFS='	'
line="$*"
printf '%s\n' "$line" >>"$E2E_OPENED"
EOF
chmod +x "$session/bin/xdg-open"

# A desktop that names no desktop environment and has no session bus, so
# that the toolkit hands web addresses to xdg-open and to nothing else.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
  KDE_FULL_SESSION KDE_SESSION_VERSION DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY \
  QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
  QT_ENABLE_HIGHDPI_SCALING QT_AUTO_SCREEN_SCALE_FACTOR DEFAULT_BROWSER BROWSER \
  SESSION_MANAGER XAUTHORITY
export DISPLAY="$display"
export HOME="$session/home"
export XDG_CONFIG_HOME="$session/home/.config"
export XDG_RUNTIME_DIR="$session/runtime"
export PATH="$session/bin:$PATH"
export E2E_PROGRAM="$program"
export E2E_SESSION="$session"
export E2E_OUTPUT="$output"
export E2E_OPENED="$session/opened"
# The driver itself needs no window.
export QT_QPA_PLATFORM=offscreen

openbox --config-file "$here/openbox-rc.xml" --sm-disable >"$session/wm.log" 2>&1 &
wm_pid=$!

status=0
timeout --kill-after=5 "${E2E_TIMEOUT:-170}" "$driver" "$@" || status=$?
exit "$status"
