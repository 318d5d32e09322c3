# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The release date of the version that project() names (RELEASE_DATE,
# 2026-12-31), as the metainfo and the manual page show it.
if(NOT RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])$")
  message(FATAL_ERROR "RELEASE_DATE must be a date of the form 2026-12-31, not \"${RELEASE_DATE}\"")
endif()
