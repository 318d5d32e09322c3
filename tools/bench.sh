#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Measures the program against its floors (see bench/): builds the program and
# the benchmark (the bench preset, in build-bench/), runs the benchmark on
# virtual X displays of its own, prints the table and writes it to
# build/bench.txt. Arguments go to the benchmark (tools/bench.sh --help).
# Settings: SITE_ADDRESS as for make build.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh test
tools/configure.sh bench
cmake --build --preset bench -j "$(nproc)"
mkdir -p build
exec build-bench/bench/mandel-bench --output build/bench.txt "$@"
