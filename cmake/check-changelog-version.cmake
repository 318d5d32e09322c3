# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Checks that the version of the newest debian/changelog entry is a Debian
# version of the upstream version that project() names: its upstream part
# (without the epoch "1:" and the Debian revision after the last "-") is that
# version, or that version followed by "~" (a pre-release of it: 1.0.1~rc1)
# or "+" (a derivative of it: 1.0.0+dfsg, or a native stable update such as
# 1.0.0+deb13u1). Run by CTest:
#   cmake -DVERSION=1.0.0 -DCHANGELOG=debian/changelog -P check-changelog-version.cmake
# or, to check the rule on one version string, -DDEBIAN_VERSION=1.0.0-1
# instead of CHANGELOG.

if(DEFINED CHANGELOG)
  file(STRINGS "${CHANGELOG}" lines LIMIT_COUNT 1)
  # The first line: "source (version) distributions; urgency=...".
  if(NOT lines MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^() ]+)\\) ")
    message(FATAL_ERROR "${CHANGELOG}: the first line names no version: ${lines}")
  endif()
  set(DEBIAN_VERSION "${CMAKE_MATCH_1}")
endif()

set(upstream "${DEBIAN_VERSION}")
string(REGEX REPLACE "^[0-9]+:" "" upstream "${upstream}")
string(REGEX REPLACE "-[A-Za-z0-9.+~]+$" "" upstream "${upstream}")
string(REPLACE "." "\\." pattern "${VERSION}")
if(NOT upstream MATCHES "^${pattern}([~+][A-Za-z0-9.+~]*)?$")
  message(FATAL_ERROR "the Debian version ${DEBIAN_VERSION} is not one of version ${VERSION}: "
                      "its upstream part ${upstream} must be ${VERSION}, or ${VERSION} followed by ~ or +")
endif()
message(STATUS "the Debian version ${DEBIAN_VERSION} is one of version ${VERSION}")
