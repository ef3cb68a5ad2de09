# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Fails unless each manual page of PAGES (a ';'-list) names zeph in its
# NAME line and renders without a single diagnostic: groff -ww -z (every
# warning on), and mandoc -T lint when MANDOC is given.
foreach(page IN LISTS PAGES)
  # "man -k zeph" finds every page: its NAME line says zeph.
  file(STRINGS ${page} lines)
  list(FIND lines ".SH NAME" at)
  math(EXPR at "${at} + 1")
  list(GET lines ${at} name_line)
  string(TOLOWER "${name_line}" name_lower)
  if(NOT name_lower MATCHES "zeph")
    message(SEND_ERROR "${page}: its NAME line does not say zeph (man -k zeph misses it): ${name_line}")
  endif()
  execute_process(COMMAND ${GROFF} -ww -z -man ${page} RESULT_VARIABLE rc ERROR_VARIABLE err
    OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT "${err}${out}" STREQUAL "")
    message(SEND_ERROR "groff -ww on ${page}:\n${err}${out}")
  endif()
  if(MANDOC)
    execute_process(COMMAND ${MANDOC} -T lint ${page} RESULT_VARIABLE rc ERROR_VARIABLE err
      OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT "${err}${out}" STREQUAL "")
      message(SEND_ERROR "mandoc -T lint on ${page}:\n${err}${out}")
    endif()
  endif()
endforeach()
