# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The tools use the library through its door alone: a file under tools/
# may include, of this repository, only tools/ headers, the public header
# api/ZEPHAPI.h (with its list api/return_codes.def), the tools' door
# api/tool_door.h and the node seam node/node_queries.h. Anything else
# of the library's layers, and any header of the stand-in node (standin/),
# fails the configure and the tests layers.tools_see_no_node /
# layers.tools_use_the_door. It reads include lines as text, to catch the
# plain mistake early; tests/layers/check_tools_door.sh asks the
# preprocessor itself, whatever the spelling (layers.tools_door_compiled).
# Run alone: cmake -DSOURCE=<repository root> -P tools_seam.cmake
set(ZEPH_TOOLS_DOOR api/ZEPHAPI.h api/return_codes.def api/tool_door.h node/node_queries.h)
set(ZEPH_REPO_DIRS api base config names node services standin trace verbs)

function(zeph_check_tools_seam source)
  file(GLOB_RECURSE files ${source}/tools/*.cpp ${source}/tools/*.h ${source}/tools/*.hpp
    ${source}/tools/*.c ${source}/tools/*.def)
  list(JOIN ZEPH_REPO_DIRS "|" dirs)
  set(offenders "")
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]((\\.\\./)*)([^\">]*)[\">]")
        continue()
      endif()
      set(header ${CMAKE_MATCH_3})
      # A header spelt from the repository root: only the door's are open.
      if(NOT header MATCHES "^(${dirs})/")
        continue()
      endif()
      list(FIND ZEPH_TOOLS_DOOR ${header} atDoor)
      if(atDoor GREATER -1)
        continue()
      endif()
      file(RELATIVE_PATH rel ${source} ${file})
      list(APPEND offenders "${rel}: ${header}")
    endforeach()
  endforeach()
  if(offenders)
    list(JOIN offenders "\n  " text)
    list(JOIN ZEPH_TOOLS_DOOR ", " door)
    message(FATAL_ERROR "tools/ include headers of the library or the stand-in node beyond "
      "its door (${door}):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zeph_check_tools_seam(${SOURCE})
endif()
