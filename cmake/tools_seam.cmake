# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The tools see a node only through the node seam (nodeview/): no file
# under tools/ includes a header of the stand-in node (standin/). Checked
# when the build is configured and again as the test layers.tools_see_no_node.
# Run alone: cmake -DSOURCE=<repository root> -P tools_seam.cmake
function(zeph_check_tools_seam source)
  file(GLOB_RECURSE files ${source}/tools/*.cpp ${source}/tools/*.h ${source}/tools/*.hpp
    ${source}/tools/*.c ${source}/tools/*.def)
  set(offenders "")
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*standin/")
    if(lines)
      file(RELATIVE_PATH rel ${source} ${file})
      list(APPEND offenders "${rel}: ${lines}")
    endif()
  endforeach()
  if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "tools/ include stand-in node headers; use nodeview/node_queries.h:\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zeph_check_tools_seam(${SOURCE})
endif()
