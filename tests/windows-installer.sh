#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows installer and zip under wine, each promise read back from what
# they made. Run by CTest (tests/CMakeLists.txt), with WINEPREFIX and HOME
# in the build tree; wine's menu builder is off (WINEDLLOVERRIDES), so that
# nothing is written outside them.
#   install INSTALLER           installs it silently, as the fixture of the rest
#   promises INSTALLER ZIP      the table of promises of what it made
#   e2e E2E_PORT_DRIVER         the program started through its Start-menu
#                               shortcut, against the Linux program
#   upgrade INSTALLER NSI STAGE over an earlier version made from the same script
#   running INSTALLER           neither upgrade nor uninstall while it runs
#   uninstall                   through QuietUninstallString; then nothing is left
set -euo pipefail
: "${WINEPREFIX:?}" "${HOME:?}"
export WINEDEBUG=-all
version=@PROJECT_VERSION@
user=$WINEPREFIX/drive_c/users/$(id -un)
folder="$user/AppData/Local/Programs/Mandelbrot Vorbel"
exe="$folder/mandelbrot-vorbel.exe"
shortcut="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mandelbrot Vorbel.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\MandelbrotVorbel'
licences="licenze/DejaVuSans.txt licenze/LICENSE.txt licenze/LiberationSans.txt licenze/Qt.txt"

fail() { echo "windows-installer: $*" >&2; exit 1; }
# reg's answer about the uninstall entry: its lines, or status 1 where reg
# says (in a line of its own, "reg: ...") that there is no such key or value.
# Any other end is wine's, not the installer's: it is shown and asked again,
# so that neither a missing entry nor a silent failure is read from it.
reg_query() {
  local out errors status attempt
  errors=$(mktemp)
  for attempt in 1 2 3; do
    status=0
    out=$(wine reg query "$key" "$@" </dev/null 2>"$errors") || status=$?
    if [ "$status" = 0 ]; then
      rm -f "$errors"
      tr -d '\r' <<<"$out"
      return 0
    fi
    if [ "$status" = 1 ] && [[ $out == reg:* ]]; then
      rm -f "$errors"
      return 1
    fi
    echo "windows-installer: wine reg query $* ended with status $status (attempt $attempt): $out $(cat "$errors")" >&2
    sleep 1
  done
  rm -f "$errors"
  fail "wine does not answer reg query $*"
}
# A value of the uninstall entry, as reg prints it (after its type); nothing
# if there is none.
value() { { reg_query /v "$1" || true; } | sed -n -E "s/^ +$1 +REG_[A-Z]+ +//p"; }
installed() { reg_query >/dev/null; }
unix_path() { wine winepath -u "$1" </dev/null 2>/dev/null | tr -d '\r'; }
new_prefix() {
  rm -rf "$WINEPREFIX" "$HOME"
  mkdir -p "$HOME"
  wine wineboot -i </dev/null >/dev/null 2>&1
}
install() { wine "$1" /S </dev/null >/dev/null 2>&1; }
# Windows' Settings run the entry's QuietUninstallString; NSIS's uninstaller
# hands its work to a copy of itself and returns at once.
uninstall() {
  local command
  command=$(value QuietUninstallString)
  [ -n "$command" ] || fail "the uninstall entry has no QuietUninstallString"
  # As CreateProcess reads it: the quoted program, then its arguments.
  local program=${command#\"}
  program=${program%%\"*}
  read -r -a arguments <<<"${command#\""$program"\"}"
  wine "$program" "${arguments[@]}" </dev/null >/dev/null 2>&1 || true
  for _ in $(seq 120); do
    [ -e "$folder" ] || [ -e "$shortcut" ] || installed || return 0
    sleep 0.5
  done
}
# wine's desktop process, once started without a display (the silent
# installer has none), shows no window to a program started later: it is
# ended with the rest of the prefix's processes.
# The next test to use the prefix then finds no server on its way out.
end_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
# A resource of a PE file, raw: TYPE (a number) [NAME].
resource() { wrestool -x -R --type="$2" ${3:+--name="$3"} "$1"; }

# ---- The promises: one function each, silent when it holds.

runs_as_invoker() {
  resource "$installer" 24 | grep -q 'level="asInvoker"' || fail "the installer asks for more than the invoking user's rights"
  local outside
  outside=$(find "$WINEPREFIX/drive_c" -path "$user" -prune -o -iname '*mandelbrot*' -print)
  [ -z "$outside" ] || fail "the installer wrote outside the user's folder: $outside"
  local machine
  machine=$(mktemp)
  wine reg export HKLM "$(wine winepath -w "$machine" 2>/dev/null | tr -d '\r')" /y </dev/null >/dev/null 2>&1 ||
    fail "the machine's registry cannot be read"
  ! iconv -f UTF-16 -t UTF-8 "$machine" | grep -qi mandelbrot || { rm -f "$machine"; fail "the installer wrote into the machine's registry"; }
  rm -f "$machine"
}

# What is tested is what this build made: the installer and the zip are
# newer than the program that the build linked.
made_by_this_build() {
  local file
  for file in "$installer" "$zip"; do
    [ "$file" -nt "@PROJECT_BINARY_DIR@/mandelbrot-vorbel.exe" ] || fail "$file is older than the program it should hold"
  done
}

zip_holds_exe_and_licences() {
  local listed
  listed=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")
  [ "$listed" = "$licences mandelbrot-vorbel.exe" ] || fail "the zip holds \"$listed\""
}

installed_files() {
  local file
  for file in mandelbrot-vorbel.exe uninstall.exe $licences; do
    [ -f "$folder/$file" ] || fail "the installer did not make $file"
  done
  cmp -s "$exe" <(python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("mandelbrot-vorbel.exe"))' "$zip") ||
    fail "the installed program is not the zip's"
}

exe_carries_icon_version_manifest() {
  local sizes manifest
  sizes=$(resource "$exe" 14 | python3 -c 'import struct, sys
d = sys.stdin.buffer.read()
print(*sorted(d[6 + 14 * i] or 256 for i in range(struct.unpack_from("<H", d, 4)[0])))')
  [ "$sizes" = "16 22 24 32 48 64 128 256" ] || fail "the program's icon has the sizes \"$sizes\""
  resource "$exe" 16 | python3 -c 'import re, sys
block = sys.stdin.buffer.read().decode("utf-16-le", "replace")
for key, value in (arg.split("=", 1) for arg in sys.argv[1:]):
    if not re.search(re.escape(key) + "\0+" + re.escape(value) + "\0", block):
        sys.exit(f"the program'"'"'s version block has no {key} {value}")' \
    "ProductName=Mandelbrot Vorbel" "ProductVersion=$version" "FileVersion=$version" ||
    fail "the program's version block is not the program's"
  manifest=$(resource "$exe" 24 1)
  for part in 'level="asInvoker"' 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' '>PerMonitorV2<'; do
    grep -qF "$part" <<<"$manifest" || fail "the program's manifest lacks $part"
  done
}

uninstall_entry() {
  local name expected got target
  for name in DisplayName DisplayVersion URLInfoAbout HelpLink; do
    case $name in
      DisplayName) expected="Mandelbrot Vorbel" ;;
      DisplayVersion) expected=$version ;;
      *) expected="@SITE_ADDRESS@" ;;
    esac
    got=$(value "$name")
    [ "$got" = "$expected" ] || fail "the uninstall entry's $name is \"$got\", not \"$expected\""
  done
  # EstimatedSize in KiB, as the installed files take.
  got=$(($(value EstimatedSize)))
  expected=$(($(du -sk --apparent-size "$folder" | cut -f 1)))
  [ "$got" -gt 0 ] && [ $((got - expected)) -le 64 ] && [ $((expected - got)) -le 64 ] ||
    fail "the uninstall entry's EstimatedSize is $got KiB, the folder $expected KiB"
  for name in UninstallString QuietUninstallString DisplayIcon; do
    got=$(value "$name")
    target=${got#\"}
    target=${target%%\"*}
    [ -f "$(unix_path "$target")" ] || fail "the uninstall entry's $name names no file: $got"
  done
}

# Where the build was given a certificate (SIGN_CERT), the exe, the
# uninstaller and the installer carry signatures that it verifies.
signed() {
  [ -n "${SIGN_CERT:-}" ] || return 0
  local file
  for file in "$exe" "$folder/uninstall.exe" "$installer"; do
    osslsigncode verify -CAfile "$SIGN_CERT" -in "$file" >/dev/null 2>&1 || fail "$file carries no valid signature"
  done
}

shortcut_names_program() {
  [ -f "$shortcut" ] || fail "there is no Start-menu entry"
}

case ${1:-} in
  install)
    new_prefix
    install "$2"
    [ -f "$exe" ] && installed || fail "the installer did not install the program"
    end_wine
    ;;
  promises)
    installer=$2 zip=$3
    status=0
    for promise in made_by_this_build runs_as_invoker zip_holds_exe_and_licences installed_files exe_carries_icon_version_manifest \
                   uninstall_entry signed shortcut_names_program; do
      if (set -e; $promise); then echo "holds: $promise"; else status=1; fi
    done
    end_wine
    exit "$status"
    ;;
  e2e)
    [ -f "$shortcut" ] || fail "there is no Start-menu entry"
    status=0
    E2E_PORT="wine:$shortcut" "$2" || status=$?
    end_wine # the program too, should it outlive its display
    exit "$status"
    ;;
  upgrade)
    installer=$2 nsi=$3 stage=$4
    new_prefix
    # An earlier version, whose program file differs from this one's.
    earlier=$WINEPREFIX/../upgrade-earlier
    rm -rf "$earlier"
    cp -r "$stage" "$earlier"
    printf 'earlier' >>"$earlier/mandelbrot-vorbel.exe"
    makensis -V1 -INPUTCHARSET UTF8 -DVERSION=0.9.0 "-DSTAGE=$earlier" "-DOUTFILE=$earlier/setup.exe" "$nsi" >/dev/null
    install "$earlier/setup.exe"
    [ "$(value DisplayVersion)" = 0.9.0 ] || fail "the earlier version did not install"
    install "$installer"
    [ "$(value DisplayVersion)" = "$version" ] || fail "the upgrade left the version at $(value DisplayVersion)"
    cmp -s "$exe" "$stage/mandelbrot-vorbel.exe" || fail "the upgrade left the earlier program in place"
    (set -e; uninstall_entry; shortcut_names_program)
    uninstall
    [ ! -e "$folder" ] && ! installed || fail "after the upgrade, the uninstaller left the program"
    end_wine
    ;;
  running)
    # On a display of its own (xvfb-run): the program started, then the
    # installer and the uninstaller, silently, give up; closed, both work.
    installer=$2
    new_prefix
    install "$installer"
    wine "$exe" </dev/null >/dev/null 2>&1 &
    shown() { xwininfo -root -tree | grep -q '"Mandelbrot Vorbel - '; }
    for _ in $(seq 120); do shown && break; sleep 0.5; done
    shown || fail "the installed program shows no window"
    before=$(sha256sum <"$exe")
    status=0
    install "$installer" || status=$?
    [ "$status" = 2 ] || fail "installing over the running program ended with status $status, not 2"
    # In place (_?=, unquoted, the last argument: as a batch file gives it),
    # so that the status is the uninstaller's own.
    windows_folder=$(wine winepath -w "$folder" 2>/dev/null | tr -d '\r')
    printf '"%s\\uninstall.exe" /S _?=%s\r\nexit /b %%errorlevel%%\r\n' "$windows_folder" "$windows_folder" \
      >"$WINEPREFIX/drive_c/uninstall-in-place.bat"
    status=0
    wine cmd /c 'C:\uninstall-in-place.bat' </dev/null >/dev/null 2>&1 || status=$?
    rm -f "$WINEPREFIX/drive_c/uninstall-in-place.bat"
    [ "$status" = 2 ] || fail "uninstalling the running program ended with status $status, not 2"
    [ "$(sha256sum <"$exe")" = "$before" ] && installed && [ -f "$shortcut" ] ||
      fail "the running program was changed or removed"
    shown || fail "the running program was ended"
    wine taskkill /im mandelbrot-vorbel.exe </dev/null >/dev/null 2>&1 || true
    for _ in $(seq 60); do shown || break; sleep 0.5; done
    ! shown || fail "the program did not close when asked to"
    wait
    install "$installer" || fail "installing over the closed program failed"
    uninstall
    [ ! -e "$folder" ] && ! installed || fail "the uninstaller left the closed program"
    end_wine
    ;;
  uninstall)
    uninstall
    left=$(find "$WINEPREFIX/drive_c" -iname '*mandelbrot*' -print)
    ! installed || left+=" the uninstall entry"
    [ -z "$left" ] || fail "the uninstaller left $left"
    # Nothing outside the prefix: no menu entry, no icon in the home.
    left=$(find "$HOME" -mindepth 1 -print)
    [ -z "$left" ] || fail "the tests wrote into the home: $left"
    end_wine
    ;;
  *) echo "usage: $0 install|promises|e2e|upgrade|running|uninstall ..." >&2; exit 2 ;;
esac
