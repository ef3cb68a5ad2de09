# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# zephctl holds one copy of the library: the static core linked in, no
# libzeph.so among its needed libraries, ZEPHAPI and the services record
# defined once. Run with -DZEPHCTL=... -DREADELF=... -DNM=...
execute_process(COMMAND ${READELF} -d ${ZEPHCTL} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${ZEPHCTL} failed")
endif()
if(dynamic MATCHES "libzeph\\.so")
  message(FATAL_ERROR "zephctl needs libzeph.so besides its own copy of the library:\n${dynamic}")
endif()
execute_process(COMMAND ${NM} -C ${ZEPHCTL} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm ${ZEPHCTL} failed")
endif()
foreach(routine "ZEPHAPI" "GetServices\\(\\)" "ProcessStartZEPH\\(" "PlanStart\\(start_zeph")
  string(REGEX MATCHALL "\n[0-9a-f]+ [TtWw] ${routine}" found "\n${symbols}")
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "zephctl defines ${routine} ${n} times, not once")
  endif()
endforeach()
