# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The program's version and release date are those of the newest entry of
# debian/changelog, so that the program, its metainfo and its package agree.
# Sets CHANGELOG_VERSION (1.2.3) and CHANGELOG_DATE (2026-12-31).

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog" _changelog)
list(GET _changelog 0 _entry)
if(NOT _entry MATCHES "^[a-z0-9.+-]+ \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: the newest entry has no version of the form 1.2.3: ${_entry}")
endif()
set(CHANGELOG_VERSION "${CMAKE_MATCH_1}")

# The entry's trailer: " -- Name <address>  Tue, 22 Dec 2026 18:00:00 +0000".
foreach(_line IN LISTS _changelog)
  if(_line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_day "${CMAKE_MATCH_1}")
    set(_year "${CMAKE_MATCH_3}")
    set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND _months "${CMAKE_MATCH_2}" _month)
    break()
  endif()
endforeach()
if(NOT DEFINED _month OR _month LESS 0)
  message(FATAL_ERROR "debian/changelog: the newest entry has no trailer with a date")
endif()
math(EXPR _month "${_month} + 1")
string(LENGTH "${_day}" _length)
if(_length EQUAL 1)
  set(_day "0${_day}")
endif()
if(_month LESS 10)
  set(_month "0${_month}")
endif()
set(CHANGELOG_DATE "${_year}-${_month}-${_day}")
unset(_changelog)
unset(_entry)
unset(_line)
unset(_day)
unset(_month)
unset(_months)
unset(_year)
unset(_length)
