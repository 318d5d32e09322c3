#!/usr/bin/env bash
# Starts the program; where there is no display it runs on a virtual one.
set -euo pipefail
program=$1
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
echo "No display found: starting the program on a virtual X display (Xvfb)."
exec xvfb-run -a "$program"
