#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tools/release.sh and tools/tested.sh, as they are, in a clone of their own
# whose stages are stand-ins: each writes its files, as the real one does,
# and records them with tools/tested.sh once it passes. One case a run:
#   fresh            no stage has run: the release runs each once, holds
#                    every file, and its sums verify with sha256sum -c
#   recorded         the stages ran before: the release runs none again
#   changed-tested   a file changed after its stage tested it: no release
#   changed-release  a file of the release changed: the check fails
#   changed-sums     the same, with SHA256SUMS written again to match
#   changed-web      a page's file changed inside the web archive, sums too
#   extra-file       a file beside the tested ones, in SHA256SUMS: fails
#   other-commit     records of an earlier commit: the stages run again, and
#                    the earlier folder no longer passes the check
#   not-clean        a change not committed: no release
#   wrong-tag        HEAD tagged with another version: no release
#   stage-fails      a stage that fails: no release folder
#
# Usage: release.sh SOURCE_DIR CASE
set -euo pipefail
source_dir=$1
case_name=$2
export LC_ALL=C
unset SITE_ADDRESS

work=$(mktemp -d "${TMPDIR:-/tmp}/mandel-release-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
repo=$work/clone
fail() {
  echo "release test ($case_name): $*" >&2
  [ ! -f "$work/out" ] || { echo "--- the last output:" >&2; cat "$work/out" >&2; }
  exit 1
}
# Runs a command in the clone; its output goes to $work/out.
run() { (cd "$repo" && "$@") >"$work/out" 2>&1; }
passes() { run "$@" || fail "failed: $*"; }
# A command that must fail and say why.
refused() {
  local why=$1
  shift
  ! run "$@" || fail "passed, but should not: $*"
  grep -q -E "$why" "$work/out" || fail "$* failed without saying: $why"
}
ran() { if [ -f "$repo/build/ran-$1" ]; then wc -l <"$repo/build/ran-$1"; else echo 0; fi; }

mkdir -p "$repo/tools"
cp "$source_dir/tools/release.sh" "$source_dir/tools/tested.sh" "$repo/tools/"
cat >"$repo/CMakeLists.txt" <<'EOF'
project(MandelbrotVorbel VERSION 2.3.4 LANGUAGES CXX)
EOF
printf '/build/\n' >"$repo/.gitignore"
# The stand-ins; FAIL_STAGE makes one of them fail before it records.
cat >"$repo/tools/dist.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build && echo dist >>build/ran-dist
[ "${FAIL_STAGE:-}" != dist ]
git archive --format=tar HEAD | xz >build/mandelbrot-vorbel-2.3.4.tar.xz
tools/tested.sh dist build mandelbrot-vorbel-2.3.4.tar.xz
EOF
cat >"$repo/Makefile" <<'EOF'
package:
	mkdir -p build/package && echo package >>build/ran-package
	test "$(FAIL_STAGE)" != package
	echo deb >build/package/mandelbrot-vorbel_2.3.4-1_amd64.deb
	echo dbgsym >build/package/mandelbrot-vorbel-dbgsym_2.3.4-1_amd64.deb
	echo log >build/package/build.log
	tools/tested.sh package build/package mandelbrot-vorbel_2.3.4-1_amd64.deb mandelbrot-vorbel-dbgsym_2.3.4-1_amd64.deb
test-windows:
	rm -rf build/windows && mkdir -p build/windows && echo windows >>build/ran-windows
	echo zip >build/windows/mandelbrot-vorbel-2.3.4-windows-x86_64.zip
	echo exe >build/windows/mandelbrot-vorbel-2.3.4-setup.exe
	tools/tested.sh windows build/windows
test-web:
	rm -rf build/web && mkdir -p build/web/licenze && echo web >>build/ran-web
	echo page >build/web/index.html
	echo wasm >build/web/mandelbrot-vorbel.wasm
	echo compressed >build/web/mandelbrot-vorbel.wasm.br
	echo licence >build/web/licenze/LICENSE.txt
	tools/tested.sh web build/web
EOF
chmod +x "$repo/tools/"*.sh
git -C "$repo" init -q
git -C "$repo" add .
git -C "$repo" -c user.name=t -c user.email=t@example.org commit -q -m first
git -C "$repo" tag v2.3.4
release=$repo/build/release

all_stages() {
  passes tools/dist.sh --check
  passes make package
  passes make test-windows
  passes make test-web
}
# Writes SHA256SUMS again over what the folder holds, as a forger would.
resum() { (cd "$release" && rm SHA256SUMS && find . -type f -printf '%P\0' | xargs -0 sha256sum -- >"$work/sums" && mv "$work/sums" SHA256SUMS); }

case $case_name in
  fresh)
    passes tools/release.sh
    for stage in dist package windows web; do
      [ "$(ran $stage)" -eq 1 ] || fail "$stage ran $(ran $stage) times, not once"
    done
    [ "$(ls "$release")" = "$(printf '%s\n' SHA256SUMS mandelbrot-vorbel-2.3.4-setup.exe \
      mandelbrot-vorbel-2.3.4-web.tar.xz mandelbrot-vorbel-2.3.4-windows-x86_64.zip \
      mandelbrot-vorbel-2.3.4.tar.xz mandelbrot-vorbel-dbgsym_2.3.4-1_amd64.deb \
      mandelbrot-vorbel_2.3.4-1_amd64.deb)" ] || fail "the release holds: $(ls "$release" | tr '\n' ' ')"
    (cd "$release" && sha256sum --strict -c SHA256SUMS) >"$work/out" 2>&1 || fail "sha256sum -c fails"
    [ "$(grep -c ': OK$' "$work/out")" -eq 6 ] || fail "sha256sum -c does not check six files"
    mkdir "$work/web"
    tar -xJf "$release/mandelbrot-vorbel-2.3.4-web.tar.xz" -C "$work/web"
    diff -r "$repo/build/web" "$work/web/mandelbrot-vorbel-2.3.4-web" >/dev/null ||
      fail "the web archive is not build/web/"
    passes tools/release.sh --check
    ;;
  recorded)
    all_stages
    passes tools/release.sh
    for stage in dist package windows web; do
      [ "$(ran $stage)" -eq 1 ] || fail "$stage ran again"
    done
    cmp "$repo/build/windows/mandelbrot-vorbel-2.3.4-setup.exe" "$release/mandelbrot-vorbel-2.3.4-setup.exe" ||
      fail "the release's installer is not the one tested"
    ;;
  changed-tested)
    all_stages
    echo rebuilt >"$repo/build/windows/mandelbrot-vorbel-2.3.4-setup.exe"
    refused "have changed since windows tested them" tools/release.sh
    [ ! -e "$release" ] || fail "a release folder was made"
    ;;
  changed-release)
    passes tools/release.sh
    echo other >"$release/mandelbrot-vorbel_2.3.4-1_amd64.deb"
    refused "do not verify" tools/release.sh --check
    ;;
  changed-sums)
    passes tools/release.sh
    echo other >"$release/mandelbrot-vorbel-2.3.4-setup.exe"
    resum
    refused "mandelbrot-vorbel-2.3.4-setup.exe is not the file that windows tested" tools/release.sh --check
    ;;
  changed-web)
    passes tools/release.sh
    mkdir "$work/web"
    tar -xJf "$release/mandelbrot-vorbel-2.3.4-web.tar.xz" -C "$work/web"
    echo other >"$work/web/mandelbrot-vorbel-2.3.4-web/mandelbrot-vorbel.wasm.br"
    tar -cJf "$release/mandelbrot-vorbel-2.3.4-web.tar.xz" -C "$work/web" mandelbrot-vorbel-2.3.4-web
    resum
    refused "does not hold the files that web tested" tools/release.sh --check
    ;;
  extra-file)
    passes tools/release.sh
    echo extra >"$release/mandelbrot-vorbel-2.3.4-extra.exe"
    resum
    refused "does not hold exactly the files that the stages tested" tools/release.sh --check
    ;;
  other-commit)
    passes tools/release.sh
    cp -r "$release" "$work/earlier"
    echo change >"$repo/NEWS"
    git -C "$repo" add NEWS
    git -C "$repo" -c user.name=t -c user.email=t@example.org commit -q -m second
    refused "another commit" tools/release.sh --check "$work/earlier"
    passes tools/release.sh
    grep -q "not tagged v2.3.4" "$work/out" || fail "the untagged release says nothing of it"
    for stage in dist package windows web; do
      [ "$(ran $stage)" -eq 2 ] || fail "$stage was not run again for the new commit"
    done
    ;;
  not-clean)
    echo change >>"$repo/CMakeLists.txt"
    refused "a release is made from a clean clone" tools/release.sh
    ;;
  wrong-tag)
    git -C "$repo" tag v9.9.9
    git -C "$repo" tag -d v2.3.4 >/dev/null
    refused "tagged v9.9.9, but CMakeLists.txt names version 2.3.4" tools/release.sh
    ;;
  stage-fails)
    export FAIL_STAGE=package
    ! run tools/release.sh || fail "the release passed with a failing stage"
    [ ! -e "$release" ] || fail "a release folder was made"
    ;;
  *) fail "no such case" ;;
esac
echo "release test ($case_name): passed"
