# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Checks an AppStream metainfo file with appstreamcli: it must pass with no
# error and no warning. Infos and pedantic notes are allowed (the
# reverse-DNS id has upper-case letters on purpose, and newer versions of
# appstreamcli add notes of their own). The check reads the severity of each
# issue from appstreamcli's YAML report and its verdict from the report and
# the exit status, never from the wording of its text, which changes between
# versions.
#
# Usage: cmake -DAPPSTREAMCLI=... -DMETAINFO=... -P check-metainfo.cmake
# (check-install.cmake includes it with the same two variables set).

execute_process(COMMAND "${APPSTREAMCLI}" validate --pedantic --no-net --format yaml "${METAINFO}"
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE errors)
# Each issue has a severity field, and the report a verdict (Passed); some
# versions write YAML's block style (severity: info), others its flow style
# ("severity": "info").
string(REGEX MATCHALL "\"?severity\"?: *\"?(error|warning)" serious "${report}")
if(NOT result EQUAL 0 OR serious OR NOT report MATCHES "\"?Passed\"?: *\"?yes")
  message(FATAL_ERROR "appstreamcli does not accept ${METAINFO} "
                      "(exit status ${result}; errors and warnings are not allowed):\n${report}${errors}")
endif()
message(STATUS "appstreamcli accepts ${METAINFO}:\n${report}")
