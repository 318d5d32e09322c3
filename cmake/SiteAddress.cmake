# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The one rule for the web site's address, and the choice of the address the
# build uses.
#
# A valid address is a scheme and a host, with an optional port and nothing
# after it:
#   scheme  http or https, in any case;
#   host    a DNS name whose dot-separated labels are 1 to 63 letters, digits
#           and hyphens, none starting or ending with a hyphen; or an IPv4
#           address of four decimal octets 0 to 255; or an IPv6 address in
#           brackets;
#   port    ":" and a number from 1 to 65535, without leading zeros.
# A host of digits and dots alone is read as an IPv4 address, since that is
# how a browser reads it.
#
# Included by the top-level CMakeLists.txt before project(), so that a bad
# value is the first and only thing the configuration reports. Run as a
# script, `SITE_ADDRESS=VALUE cmake -P SiteAddress.cmake` checks one value
# and fails with the same message.

set(SITE_ADDRESS_DEFAULT "https://www.example.org")

# Sets `out` to what is wrong with `value`, or to "" if it is a valid address.
function(site_address_problem value out)
  set(${out} "" PARENT_SCOPE)
  if(NOT value MATCHES "^([A-Za-z][A-Za-z0-9+.-]*)://(.*)$")
    set(${out} "it does not start with http:// or https://" PARENT_SCOPE)
    return()
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" scheme)
  set(rest "${CMAKE_MATCH_2}")
  if(NOT scheme STREQUAL "http" AND NOT scheme STREQUAL "https")
    set(${out} "the scheme must be http or https" PARENT_SCOPE)
    return()
  endif()

  # Host and what follows it.
  string(SUBSTRING "${rest}" 0 1 first)
  if(first STREQUAL "[")
    string(FIND "${rest}" "]" close)
    if(close LESS 0)
      set(${out} "the IPv6 address has no closing bracket" PARENT_SCOPE)
      return()
    endif()
    math(EXPR length "${close} - 1")
    string(SUBSTRING "${rest}" 1 ${length} host)
    math(EXPR after "${close} + 1")
    string(SUBSTRING "${rest}" ${after} -1 tail)
    _site_address_ipv6_problem("${host}" problem)
  else()
    string(REGEX REPLACE "[:/?#].*$" "" host "${rest}")
    string(LENGTH "${host}" length)
    string(SUBSTRING "${rest}" ${length} -1 tail)
    if(host STREQUAL "")
      set(problem "the host is missing")
    elseif(host MATCHES "^[0-9.]+$")
      _site_address_ipv4_problem("${host}" problem)
    else()
      _site_address_name_problem("${host}" problem)
    endif()
  endif()
  if(problem)
    set(${out} "${problem}" PARENT_SCOPE)
    return()
  endif()

  if(tail STREQUAL "")
    return()
  endif()
  if(NOT tail MATCHES "^:")
    set(${out} "nothing may follow the host and the port (no path, no slash, no spaces)" PARENT_SCOPE)
  elseif(NOT tail MATCHES "^:[0-9]+$")
    set(${out} "the port must be a number, and nothing may follow it" PARENT_SCOPE)
  else()
    string(SUBSTRING "${tail}" 1 -1 port)
    if(NOT port MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$" OR port GREATER 65535)
      set(${out} "the port must lie between 1 and 65535" PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(_site_address_name_problem host out)
  set(${out} "" PARENT_SCOPE)
  if(NOT host MATCHES "^[A-Za-z0-9.-]+$")
    set(${out} "the host may hold only letters, digits, hyphens and dots" PARENT_SCOPE)
    return()
  endif()
  if(host MATCHES "^\\." OR host MATCHES "\\.$" OR host MATCHES "\\.\\.")
    set(${out} "the host has an empty part between dots" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "." ";" labels "${host}")
  foreach(label IN LISTS labels)
    string(LENGTH "${label}" length)
    if(length GREATER 63)
      set(${out} "the part '${label}' of the host is longer than 63 characters" PARENT_SCOPE)
      return()
    endif()
    if(label MATCHES "^-" OR label MATCHES "-$")
      set(${out} "the part '${label}' of the host starts or ends with a hyphen" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(_site_address_ipv4_problem host out)
  set(${out} "" PARENT_SCOPE)
  set(octet "(0|[1-9][0-9]?[0-9]?)")
  if(NOT host MATCHES "^${octet}\\.${octet}\\.${octet}\\.${octet}$")
    set(${out} "a host of digits and dots must be an IPv4 address of four numbers" PARENT_SCOPE)
    return()
  endif()
  foreach(i 1 2 3 4)
    if(CMAKE_MATCH_${i} GREATER 255)
      set(${out} "each number of an IPv4 address must lie between 0 and 255" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Eight groups of 1 to 4 hexadecimal digits, or fewer with one "::" standing
# for the missing zero groups; the last two groups may be written as an IPv4
# address.
function(_site_address_ipv6_problem host out)
  set(${out} "" PARENT_SCOPE)
  set(bad "the address in brackets is not an IPv6 address")
  if(NOT host MATCHES "^[0-9A-Fa-f:.]+$")
    set(${out} "${bad}" PARENT_SCOPE)
    return()
  endif()
  set(groups 0)
  if(host MATCHES "^(.*:)([0-9]+\\.[0-9.]*)$")
    set(head "${CMAKE_MATCH_1}")
    _site_address_ipv4_problem("${CMAKE_MATCH_2}" problem)
    if(problem)
      set(${out} "${bad}" PARENT_SCOPE)
      return()
    endif()
    set(host "${head}0:0")
  endif()
  if(host MATCHES "\\.")
    set(${out} "${bad}" PARENT_SCOPE)
    return()
  endif()
  string(FIND "${host}" "::" gap)
  if(gap GREATER_EQUAL 0)
    string(REPLACE "::" "," halves "${host}")
    if(halves MATCHES ",.*,")
      set(${out} "${bad}" PARENT_SCOPE)
      return()
    endif()
    string(REGEX REPLACE "^(.*),(.*)$" "\\1" left "${halves}")
    string(REGEX REPLACE "^(.*),(.*)$" "\\2" right "${halves}")
    set(parts "${left}" "${right}")
    set(most 7)
  else()
    set(parts "${host}")
    set(most 8)
  endif()
  foreach(part IN LISTS parts)
    if(part STREQUAL "")
      continue()
    endif()
    string(REPLACE ":" ";" part_groups "${part}")
    foreach(group IN LISTS part_groups)
      if(NOT group MATCHES "^[0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?$")
        set(${out} "${bad}" PARENT_SCOPE)
        return()
      endif()
      math(EXPR groups "${groups} + 1")
    endforeach()
  endforeach()
  if(groups GREATER most OR (most EQUAL 8 AND NOT groups EQUAL 8))
    set(${out} "${bad}" PARENT_SCOPE)
  endif()
endfunction()

# Fails with a message that says what is wrong and how to set the address.
function(site_address_reject value problem)
  message(FATAL_ERROR
    "SITE_ADDRESS \"${value}\" is not a web site's address: ${problem}.\n"
    "Give the scheme (http or https) and the host, with an optional port and "
    "nothing after it, for example\n"
    "  make build SITE_ADDRESS=https://www.example.org\n"
    "or cmake -DSITE_ADDRESS=https://www.example.org. "
    "An empty value stands for the default, ${SITE_ADDRESS_DEFAULT}.")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  site_address_problem("$ENV{SITE_ADDRESS}" problem)
  if(problem)
    site_address_reject("$ENV{SITE_ADDRESS}" "${problem}")
  endif()
  return()
endif()

# The address of this build. SITE_ADDRESS in the environment, where set (the
# Makefile and the presets pass it so), takes the place of the cached value;
# an empty value means the default. The cache keeps the last value that was
# accepted, so a rejected one does not outlive the run that rejected it.
if(DEFINED ENV{SITE_ADDRESS})
  set(requested "$ENV{SITE_ADDRESS}")
elseif(DEFINED CACHE{SITE_ADDRESS})
  set(requested "${SITE_ADDRESS}")
else()
  set(requested "")
endif()
if(requested STREQUAL "")
  set(requested "${SITE_ADDRESS_DEFAULT}")
endif()
site_address_problem("${requested}" problem)
if(problem)
  if(DEFINED CACHE{SITE_ADDRESS_ACCEPTED})
    set(SITE_ADDRESS "${SITE_ADDRESS_ACCEPTED}" CACHE STRING "" FORCE)
  else()
    unset(SITE_ADDRESS CACHE)
  endif()
  site_address_reject("${requested}" "${problem}")
endif()
set(SITE_ADDRESS "${requested}" CACHE STRING
    "Address of the web site: http or https, the host and an optional port, nothing after it" FORCE)
set(SITE_ADDRESS_ACCEPTED "${requested}" CACHE INTERNAL "The last address that was accepted")
unset(requested)
unset(problem)
