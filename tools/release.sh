#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Every file that a release publishes, in build/release/, with SHA256SUMS
# over them:
#   mandelbrot-vorbel-VERSION.tar.xz        the sources (make dist)
#   mandelbrot-vorbel_*.deb                 the Debian package(s), built from the
#                                           tarball (tools/dist.sh --check) or
#                                           the clone (make package)
#   mandelbrot-vorbel-VERSION-windows-x86_64.zip and
#   mandelbrot-vorbel-VERSION-setup.exe     the Windows program (make windows)
#   mandelbrot-vorbel-VERSION-web.tar.xz    build/web/, the page and every
#                                           file it loads (make web)
#
# Each file is the very one its stage tested, not one built again: the
# Windows and web builds carry times and paths of the machine, so a rebuild
# would differ in bytes from what was tested. Each stage records the sums of
# what it tested once its tests pass (tools/tested.sh), and the release
# takes the files only where they still have those sums and were built from
# the commit checked out, with the same SITE_ADDRESS. A stage with no such
# record is run first:
#   dist     tools/dist.sh --check       package  make package
#   windows  make test-windows           web      make test-web
# A file changed after its stage tested it stops the release.
#
# A release is made from a clean clone (no change, committed or not, beside
# HEAD), at the tag vVERSION; elsewhere the files are made all the same, with
# a note that they are not a release.
#
# With --check, the folder (default build/release) is proved: its sums
# verify (sha256sum -c), it holds every file that the stages recorded and
# nothing else, each with the sum recorded when its stage tested it (the web
# archive unpacked, file for file), all from the commit checked out.
#
# Usage: tools/release.sh [--check [FOLDER]]
set -euo pipefail
cd "$(dirname "$0")/.."
name=mandelbrot-vorbel
records=build/tested
stages=(dist package windows web)

fail() {
  echo "release: $*" >&2
  exit 1
}

version=$(sed -n -E 's/^project\([A-Za-z]+ VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' CMakeLists.txt | head -n 1)
[ -n "$version" ] || fail "CMakeLists.txt names no version in project(... VERSION 1.2.3 ...)"
web_archive=$name-$version-web.tar.xz
source=$(tools/tested.sh --source)

# The names a stage's record lists, one a line.
recorded_names() {
  sed -E 's/^[0-9a-f]{64} [ *]//' "$records/$1.sha256"
}

# Whether a stage's record is of this source; says why not on stderr.
record_current() {
  local stage=$1
  if [ ! -f "$records/$stage.sha256" ] || [ ! -f "$records/$stage.built" ]; then
    echo "release: $stage has recorded nothing tested here" >&2
    return 1
  fi
  [ "$(grep -v '^folder=' "$records/$stage.built")" = "$source" ] ||
    { echo "release: what $stage tested was built from another commit or site address" >&2; return 1; }
}

record_folder() {
  sed -n 's/^folder=//p' "$records/$1.built"
}

# The files of a stage as they stand in its folder must have the sums it
# recorded.
record_holds() {
  local stage=$1
  (cd "$(record_folder "$stage")" && sha256sum --quiet --strict -c "$OLDPWD/$records/$stage.sha256") ||
    fail "files of $(record_folder "$stage")/ have changed since $stage tested them; run that stage again"
}

check() {
  local folder=$1 stage file sum expected work
  [ -f "$folder/SHA256SUMS" ] || fail "$folder/SHA256SUMS is missing"
  (cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the sums in $folder/SHA256SUMS do not verify"
  for stage in "${stages[@]}"; do
    record_current "$stage" || fail "$folder cannot be proved against what the stages tested"
  done

  # The names the folder must hold, and the one each has.
  expected=$( {
    for stage in dist package windows; do recorded_names "$stage"; done
    echo "$web_archive"
    echo SHA256SUMS
  } | LC_ALL=C sort)
  [ "$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)" = "$expected" ] ||
    fail "$folder does not hold exactly the files that the stages tested: $(echo "$expected" | tr '\n' ' ')"
  [ "$(sed -E 's/^[0-9a-f]{64} [ *]//' "$folder/SHA256SUMS" | LC_ALL=C sort)" = "$(grep -v -x SHA256SUMS <<<"$expected")" ] ||
    fail "$folder/SHA256SUMS does not list exactly the files it holds"

  for stage in dist package windows; do
    while IFS= read -r file; do
      sum=$(sha256sum <"$folder/$file" | cut -d ' ' -f 1)
      grep -q -x -F "$sum  $file" "$records/$stage.sha256" ||
        fail "$folder/$file is not the file that $stage tested"
    done < <(recorded_names "$stage")
  done

  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  tar --extract --xz --file="$folder/$web_archive" --directory="$work"
  [ "$(cd "$work" && find . -mindepth 1 -maxdepth 1 -printf '%P\n')" = "$name-$version-web" ] ||
    fail "$web_archive does not hold the one folder $name-$version-web"
  [ "$(cd "$work/$name-$version-web" && find . -type f -printf '%P\n' | LC_ALL=C sort)" = \
    "$(recorded_names web | LC_ALL=C sort)" ] ||
    fail "$web_archive does not hold exactly the files that web tested"
  (cd "$work/$name-$version-web" && sha256sum --quiet --strict -c "$OLDPWD/$records/web.sha256") ||
    fail "$web_archive does not hold the files that web tested"
  echo "release: $folder verifies, and each of its files is the one its stage tested"
}

case "${1:-}" in
  --check)
    [ $# -le 2 ] || fail "usage: $0 [--check [FOLDER]]"
    check "${2:-build/release}"
    exit 0
    ;;
  "") ;;
  *) fail "usage: $0 [--check [FOLDER]]" ;;
esac

[ -z "$(git status --porcelain)" ] ||
  fail "the clone has changes beside HEAD (git status); a release is made from a clean clone"
tag=v$version
if ! git describe --exact-match --tags --match "$tag" HEAD >/dev/null 2>&1; then
  other=$(git tag --points-at HEAD --list 'v[0-9]*' | head -n 1)
  [ -z "$other" ] || fail "HEAD is tagged $other, but CMakeLists.txt names version $version"
  echo "release: note: HEAD is not tagged $tag: these files are not a release"
fi

for stage in "${stages[@]}"; do
  if ! record_current "$stage" 2>/dev/null; then
    echo "release: $stage: building and testing it first"
    case $stage in
      dist) tools/dist.sh --check ;;
      package) make --no-print-directory package ;;
      windows) make --no-print-directory test-windows ;;
      web) make --no-print-directory test-web ;;
    esac
    record_current "$stage" || fail "$stage passed but recorded nothing"
  fi
  record_holds "$stage"
done

out=build/release
rm -rf "$out.new"
mkdir -p "$out.new"
trap 'rm -rf "$out.new" "$out.sums"' EXIT
for stage in dist package windows; do
  while IFS= read -r file; do
    cp -- "$(record_folder "$stage")/$file" "$out.new/"
  done < <(recorded_names "$stage")
done
# The web archive holds what web recorded and nothing else, in one folder,
# the same bytes for the same files: names sorted, times those of the commit,
# no owner.
recorded_names web | tr '\n' '\0' |
  tar --create --directory="$(record_folder web)" --transform="s|^|$name-$version-web/|" \
    --format=gnu --mtime="@$(git log -1 --format=%ct)" --owner=0 --group=0 --numeric-owner \
    --mode=u+rw,go=rX --null --files-from=- |
  xz -9 >"$out.new/$web_archive"
(cd "$out.new" && find . -mindepth 1 -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum --) >"$out.sums"
mv "$out.sums" "$out.new/SHA256SUMS"
rm -rf "$out"
mv "$out.new" "$out"
trap - EXIT
check "$out"
echo "release: the files are in $out:"
ls -l "$out"
