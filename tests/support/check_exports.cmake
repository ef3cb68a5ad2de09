# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Fails unless the dynamic symbol table of LIB defines exactly the symbols
# of EXPECT (a ';'-list), leaving out the version node VERSION_NODE.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  string(REGEX REPLACE "@.*" "" name "${name}")
  if(NOT name STREQUAL "${VERSION_NODE}")
    list(APPEND names ${name})
  endif()
endforeach()
list(SORT names)
set(expected ${EXPECT})
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${LIB} exports [${names}], expected [${expected}]")
endif()
