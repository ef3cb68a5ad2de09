# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Compiles one-line probes in each layer's include view and checks which
# of them compile. Run by CTest: cmake -DCXX= -DVIEWS= -DSOURCE= -DLAYERS=
# -DWORK= -P check_layers.cmake

# layer | header it includes | expected: ok (compiles) or fails
set(probes
  "base|base/block_fields.h|ok"
  "base|node/QVKAPI.h|fails"
  "base|services/services.h|fails"
  "base|names/names.h|fails"
  "node|base/sleep_ms.h|ok"
  "node|node/QVKAPI.h|ok"
  "node|services/services.h|fails"
  "node|trace/trace.h|fails"
  "services|node/QVKAPI.h|ok"
  "services|services/services.h|ok"
  "services|trace/trace.h|ok"
  "services|trace/trace_sink.h|fails"
  "services|api/ZEPHAPI.h|fails"
  "services|names/names.h|fails"
  "trace|services/services.h|ok"
  "trace|trace/trace_sink.h|ok"
  "trace|names/names.h|fails"
  "names|services/services.h|ok"
  "names|trace/trace.h|ok"
  "verbs|node/node_queries.h|fails"
"names|config/config.h|fails"
  "config|api/ZEPHAPI.h|ok"
  "config|names/names.h|ok"
  "config|verbs/start_zeph.h|fails"
  "config|verbs/verbs.h|fails"
  "verbs|config/config.h|ok"
  "verbs|verbs/verbs.h|ok"
  "api|verbs/verbs.h|ok")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")
foreach(probe IN LISTS probes)
  string(REPLACE "|" ";" fields "${probe}")
  list(GET fields 0 layer)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
  set(src ${WORK}/${name}.cpp)
  file(WRITE ${src} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${VIEWS}/${layer} ${src}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got ok)
  else()
    set(got fails)
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "  ${layer} including ${header}: expected ${expected}, ${got}\n${err}\n")
  endif()
endforeach()

# Every quoted include in the library's folders is spelt from the root and
# names a folder: "../" or a bare name would find a file beside the source
# and reach past the view.
foreach(layer IN LISTS LAYERS)
  file(GLOB sources ${SOURCE}/${layer}/*.h ${SOURCE}/${layer}/*.cpp)
  foreach(f IN LISTS sources)
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" inc "${line}")
      if(inc MATCHES "\\.\\." OR NOT inc MATCHES "^[a-z]+/[^/]+$")
        string(APPEND failures "  ${f}: #include \"${inc}\" is not spelt from the root\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "layer rules broken:\n${failures}")
endif()
