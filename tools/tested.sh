#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The record of what a stage has tested, which tools/release.sh holds the
# release to. A stage calls it as its last step, once everything it proves
# has passed, so a stage that fails leaves no new record:
#   build/tested/STAGE.sha256  the SHA-256 sums of the files, as sha256sum
#                              writes them, relative to FOLDER
#   build/tested/STAGE.built   FOLDER, and what the files were built from:
#                              the commit ("-dirty" where the clone had
#                              changes not committed) and SITE_ADDRESS
# Without FILE, every file under FOLDER is recorded.
#
# Usage: tools/tested.sh STAGE FOLDER [FILE...]
#        tools/tested.sh --source   prints what the clone would build now
set -euo pipefail
cd "$(dirname "$0")/.."

# Changes not committed count whatever they are (the package build takes
# the files that git does not ignore, committed or not).
source_state() {
  local commit
  commit=$(git rev-parse HEAD)
  [ -z "$(git status --porcelain)" ] || commit+=-dirty
  printf 'commit=%s\nsite=%s\n' "$commit" "${SITE_ADDRESS:-}"
}

if [ "${1:-}" = --source ]; then
  source_state
  exit 0
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 STAGE FOLDER [FILE...] | --source" >&2
  exit 2
fi
stage=$1
folder=$2
shift 2
records=build/tested
mkdir -p "$records"
if [ $# -eq 0 ]; then
  files=()
  while IFS= read -r -d '' file; do
    files+=("${file#./}")
  done < <(cd "$folder" && find . -type f -print0 | LC_ALL=C sort -z)
  set -- "${files[@]}"
fi
[ $# -gt 0 ] || { echo "tested: $folder holds no file to record" >&2; exit 1; }
# Written beside their places and moved there whole.
(cd "$folder" && sha256sum -- "$@") >"$records/$stage.sha256.new"
{
  echo "folder=$folder"
  source_state
} >"$records/$stage.built.new"
mv "$records/$stage.sha256.new" "$records/$stage.sha256"
mv "$records/$stage.built.new" "$records/$stage.built"
echo "tested: recorded $# file(s) of $folder as tested by $stage"
