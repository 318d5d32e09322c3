#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Serves build/web/ (make web) on 127.0.0.1 as a static host should
# (tools/serve-web.py: the compressed copies with their Content-Encoding),
# on PORT (default 8080), until Ctrl+C, and prints the page's address.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-8080}
case $port in
  '' | *[!0-9]*) echo "run-web: PORT must be a number, not $port" >&2; exit 2 ;;
esac
[ -f build/web/index.html ] || { echo "run-web: build/web/ is missing: make web builds it" >&2; exit 1; }
echo "The program's page: http://127.0.0.1:$port/ (Ctrl+C ends the server)"
exec /usr/bin/python3 tools/serve-web.py build/web "$port" >/dev/null
