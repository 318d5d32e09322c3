#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer (leak detection
# on) and UndefinedBehaviorSanitizer in build-sanitize/, then runs the whole
# test suite there: the unit and widget tests, the end-to-end tests on their
# own X servers and the input storm. Any sanitizer report fails the run:
# errors stop the process at once with a non-zero status, and leaks found
# at exit make it end with one, which every test checks.
#
# Nothing of the program's own is suppressed. tools/lsan-suppressions.txt
# lists, with the reason for each, the leaks of system libraries (Qt's
# platform plugin, fontconfig, the X libraries) that no program can free.
#
# Settings: SANITIZE_BUILD_DIR (default build-sanitize), JOBS (default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh test

build=${SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${JOBS:-$(nproc)}
sanitizers="-fsanitize=address,undefined"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
