#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The binary package sources of apt on this machine that serve its own
# release (the release itself and its -updates, -security... suites), read
# from either format (deb822 .sources files, one-line .list files). One line
# each, the release itself first:
#   URI SUITE SIGNED-BY COMPONENT...
# where SIGNED-BY is the key file or "-" where none is named.
#
# Usage: tools/apt-sources.sh
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$codename" ]; then
  echo "apt-sources: /etc/os-release names no release" >&2
  exit 1
fi
{
  shopt -s nullglob
  for file in /etc/apt/sources.list.d/*.sources; do
    # A stanza's fields; a blank line ends it.
    awk -v codename="$codename" '
      function flush(   u, s, nu, ns, i, j) {
        if (types ~ /(^| )deb( |$)/ && enabled !~ /^ *(no|false)/) {
          nu = split(uris, u, " "); ns = split(suites, s, " ")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            if (s[j] == codename || index(s[j], codename "-") == 1)
              print u[i], s[j], (signed == "" ? "-" : signed), components
        }
        types = suites = uris = components = signed = enabled = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 }
      tolower($1) == "uris:" { $1 = ""; uris = $0 }
      tolower($1) == "components:" { $1 = ""; components = $0 }
      tolower($1) == "signed-by:" { signed = $2 }
      tolower($1) == "enabled:" { enabled = tolower($2) }
      END { flush() }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [options] URI suite components
    awk -v codename="$codename" '
      $1 == "deb" {
        i = 2; signed = "-"
        if ($i ~ /^\[/) {
          for (; i <= NF; i++) {
            option = $i; gsub(/[][]/, "", option)
            if (option ~ /^signed-by=/) { sub(/^signed-by=/, "", option); signed = option }
            if ($i ~ /\]$/) break
          }
          i++
        }
        suite = $(i + 1)
        if (suite == codename || index(suite, codename "-") == 1) {
          components = ""
          for (j = i + 2; j <= NF && $j !~ /^#/; j++) components = components " " $j
          print $i, suite, signed, components
        }
      }' "$file"
  done
} | awk -v codename="$codename" '$2 == codename { print; next } { rest[++n] = $0 } END { for (i = 1; i <= n; i++) print rest[i] }' \
  | tr -s ' '
