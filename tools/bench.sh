#!/usr/bin/env bash
# Measures the program against its floors (see bench/): builds the program and
# the benchmark in build-bench/ as `make build` builds the program, runs the
# benchmark on virtual X displays of its own, prints the table and writes it
# to build/bench.txt. Arguments go to the benchmark (tools/bench.sh --help).
# Settings: SITE_ADDRESS as for make build; BENCH_BUILD_DIR for another
# build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test

dir=${BENCH_BUILD_DIR:-build-bench}
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF)
if [ -n "${SITE_ADDRESS:-}" ]; then
  flags+=("-DSITE_ADDRESS=$SITE_ADDRESS")
fi
mkdir -p "$dir" build
cmake -S . -B "$dir" -G Ninja "${flags[@]}" > "$dir/configure.log" 2>&1 \
  || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)" --target mandel-bench
exec "$dir/bench/mandel-bench" --output build/bench.txt "$@"
