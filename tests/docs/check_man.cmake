# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Fails unless each manual page of PAGES (a ';'-list) renders without a
# single diagnostic: groff -ww -z (every warning on), and mandoc -T lint
# when MANDOC is given.
foreach(page IN LISTS PAGES)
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
