# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The fake node world (fake_node.h) as a library of the caller's:
# zeph_fake_world(<name> <core>) builds fake_node.cpp against <core>. The
# tests' (tests/support) fail the test on a call the node's contract rules
# out; the benchmarks' and the fuzz targets' end the run.
function(zeph_fake_world name core)
  add_library(${name} STATIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fake_node.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${core})
endfunction()
