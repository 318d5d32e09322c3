# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Makes the page's folder SITE from the linked program in BUILT and the
# settings file SETTINGS (ports/web/CMakeLists.txt):
# - the program's code and scripts under names that carry a digest of their
#   contents, so that a page is never served with another build's files
#   from a cache; the page itself names them;
# - beside every text and code file, its brotli (.br) and gzip (.gz) copy,
#   which a server sends to a browser that accepts it, with the plain name
#   and the Content-Encoding of the copy.
#
# Usage: cmake -DSETTINGS=FILE -DBUILT=DIR -DSITE=DIR -P make-site.cmake
include(${SETTINGS})
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/licenze)

function(copy_with_digest file result)
  file(SHA256 ${file} digest)
  string(SUBSTRING ${digest} 0 16 digest)
  get_filename_component(stem ${file} NAME_WLE)
  get_filename_component(extension ${file} LAST_EXT)
  set(name ${stem}.${digest}${extension})
  file(COPY_FILE ${file} ${SITE}/${name})
  set(${result} ${name} PARENT_SCOPE)
endfunction()

copy_with_digest(${BUILT}/mandelbrot-vorbel.wasm WASM_FILE)
copy_with_digest(${BUILT}/mandelbrot-vorbel.js APP_JS)
copy_with_digest(${BUILT}/qtloader.js LOADER_JS)
file(SIZE ${BUILT}/mandelbrot-vorbel.wasm WASM_SIZE)
# The name that emscripten gives the program's entry, from the target's.
set(ENTRY_FUNCTION mandelbrot_vorbel_entry)
file(STRINGS ${BUILT}/mandelbrot-vorbel.js entry LIMIT_COUNT 1 REGEX "${ENTRY_FUNCTION}")
if(NOT entry)
  message(FATAL_ERROR "mandelbrot-vorbel.js defines no ${ENTRY_FUNCTION}")
endif()
math(EXPR PAGE_WIDTH "${CLIENT_WIDTH} + 32")
configure_file(${PAGE_TEMPLATE} ${SITE}/index.html @ONLY)
file(COPY_FILE ${ICON} ${SITE}/favicon.png)
foreach(file name IN ZIP_LISTS LICENCES LICENCE_NAMES)
  file(COPY_FILE ${file} ${SITE}/licenze/${name})
endforeach()

file(GLOB_RECURSE compressible ${SITE}/*.html ${SITE}/*.js ${SITE}/*.wasm ${SITE}/*.txt)
foreach(file IN LISTS compressible)
  execute_process(COMMAND ${BROTLI} --best --force --keep ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "brotli could not compress ${file}")
  endif()
  execute_process(COMMAND ${GZIP} -9 --no-name --force --keep ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endforeach()
