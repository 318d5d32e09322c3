# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Included by ports/CMakeLists.txt: every pupil downloads the faces, so the
# page's are cut (fontTools' subsetter, pyftsubset) to the characters of the
# files that hold the window's texts, and the printable ASCII ones for the
# numbers; the glyphs' outlines, hinting and kerning stay as they are, so
# the texts are drawn as with the whole faces. bundled_faces becomes the cut
# faces.
find_program(PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND ${PYTHON3} -c "import fontTools.subset" RESULT_VARIABLE no_subsetter OUTPUT_QUIET ERROR_QUIET)
if(no_subsetter)
  message(FATAL_ERROR "python3's fontTools is missing: tools/setup.sh web installs python3-fonttools")
endif()
set(window_texts
  ${PROJECT_SOURCE_DIR}/cmake/ProgramFacts.cmake
  ${PROJECT_SOURCE_DIR}/app/form1.cpp
  ${PROJECT_SOURCE_DIR}/explorer/rules.h
  ${PROJECT_SOURCE_DIR}/link/sitelink.cpp)
set(text_options)
foreach(file IN LISTS window_texts)
  list(APPEND text_options --text-file=${file})
endforeach()
set(cut_faces)
foreach(face IN LISTS bundled_faces)
  get_filename_component(name ${face} NAME)
  set(cut ${CMAKE_CURRENT_BINARY_DIR}/cut-faces/${name})
  add_custom_command(OUTPUT ${cut}
    COMMAND ${PYTHON3} -m fontTools.subset ${face} ${text_options} --unicodes=U+0020-007E
            --layout-features=* --legacy-kern --name-IDs=* --notdef-outline --output-file=${cut}
    DEPENDS ${face} ${window_texts}
    COMMENT "Cutting ${name} to the window's characters"
    VERBATIM)
  list(APPEND cut_faces ${cut})
endforeach()
set(bundled_faces ${cut_faces})
