# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the build into a fresh prefix and checks the desktop integration
# that landed there: the program, the desktop entry and what it names, the
# metainfo and what it names, the icons at their sizes, and both validators.
# Run by CTest with the -D settings that data/CMakeLists.txt passes.

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

function(require_file path)
  if(NOT EXISTS "${path}")
    fail("not installed: ${path}")
  endif()
endfunction()

# The value of KEY in the [Desktop Entry] group.
function(desktop_value text key out)
  if(NOT text MATCHES "\n${key}=([^\n]*)")
    fail("the desktop entry has no ${key}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Width and height from a PNG's IHDR chunk.
function(png_size path out)
  file(READ "${path}" header LIMIT 24 HEX)
  if(NOT header MATCHES "^89504e470d0a1a0a........49484452(........)(........)")
    fail("not a PNG: ${path}")
  endif()
  math(EXPR width "0x${CMAKE_MATCH_1}")
  math(EXPR height "0x${CMAKE_MATCH_2}")
  set(${out} "${width}x${height}" PARENT_SCOPE)
endfunction()

# Runs a validator; it must accept the file, and say nothing but `allowed`
# (a regular expression for a whole line).
function(run_validator allowed)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(JOIN " " command ${ARGN})
  message(STATUS "${command}:\n${output}")
  if(NOT result EQUAL 0)
    fail("rejected by ${command}:\n${output}")
  endif()
  string(REGEX REPLACE "\n$" "" lines "${output}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^(${allowed})$")
      fail("${command} says: ${line}")
    endif()
  endforeach()
endfunction()

foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI)
  if(NOT ${tool})
    fail("${tool} not found: install the Debian packages desktop-file-utils and appstream")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  fail("cmake --install failed:\n${output}")
endif()

set(program "${PREFIX}/${BINDIR}/${PROGRAM}")
set(desktop "${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop")
set(metainfo "${PREFIX}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml")
foreach(path "${program}" "${desktop}" "${metainfo}")
  require_file("${path}")
endforeach()
execute_process(COMMAND test -x "${program}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("not executable: ${program}")
endif()

# The entry starts the installed program by name and shows the installed icon.
file(READ "${desktop}" entry)
desktop_value("${entry}" Exec exec)
if(NOT exec STREQUAL PROGRAM)
  fail("the desktop entry runs '${exec}', not '${PROGRAM}'")
endif()
desktop_value("${entry}" Icon icon)
if(NOT icon STREQUAL APP_ID)
  fail("the desktop entry shows the icon '${icon}', not '${APP_ID}'")
endif()

foreach(size IN LISTS ICON_SIZES)
  set(png "${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${icon}.png")
  require_file("${png}")
  png_size("${png}" actual)
  if(NOT actual STREQUAL "${size}x${size}")
    fail("${png} is ${actual}, not ${size}x${size}")
  endif()
endforeach()
file(SHA256 "${ICON_16}" committed)
file(SHA256 "${PREFIX}/${DATADIR}/icons/hicolor/16x16/apps/${icon}.png" installed)
if(NOT committed STREQUAL installed)
  fail("the installed 16x16 icon is not the committed one")
endif()

# The metainfo names this component and launches the installed entry.
file(READ "${metainfo}" component)
if(NOT component MATCHES "<id>${APP_ID}</id>")
  fail("the metainfo's id is not ${APP_ID}")
endif()
if(NOT component MATCHES "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
  fail("the metainfo does not launch ${APP_ID}.desktop")
endif()
if(component MATCHES "@[A-Z_]+@")
  fail("the metainfo has an unfilled placeholder: ${CMAKE_MATCH_0}")
endif()

# The scalable icon and the manual page.
set(svg "${PREFIX}/${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
require_file("${svg}")
file(READ "${svg}" drawing)
if(NOT drawing MATCHES "<svg [^>]*viewBox=\"0 0 16 16\"" OR NOT drawing MATCHES "<circle ")
  fail("${svg} is not the badge drawn as SVG")
endif()
require_file("${PREFIX}/${MANDIR}/man1/${PROGRAM}.1")

# desktop-file-validate says nothing; appstreamcli finds no error and no
# warning.
run_validator("" "${DESKTOP_FILE_VALIDATE}" "${desktop}")
set(METAINFO "${metainfo}")
include("${CMAKE_CURRENT_LIST_DIR}/check-metainfo.cmake")
