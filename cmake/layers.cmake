# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The library's layer stack, lowest first. Each layer is an OBJECT library
# compiled with one include directory: a view in the build tree that holds
# symlinks to the layer's own folder and to the folders of the layers below
# it, nothing else. So every header has one spelling from the repository
# root ("names/names.h"), and a header of a higher layer is simply not
# there: an upward include fails to compile.
#
#   base      the leaf: field rules, ASCII helpers, the path-list walk, the sleep
#   node      the node's interface headers (APPC blocks, the node's codes);
#             headers only, no code of the library
#   services  the services record and its defaults (the host: files,
#             programs, locks, the resolver)
#   trace     the library's own account of a verb, written through the
#             services record
#   names     conversion, name checks, address-derived names (the resolver
#             through the services record)
#   config    the profile lookup, the response-file reader and rewriter
#   verbs     START_ZEPH, STOP_ZEPH, the LU verbs, the setup tool launch
#   api       the entry ZEPHAPI and its dispatch
#
# A few single files are seen by a layer below their own, listed here:
# the public header api/ZEPHAPI.h (the blocks, opcodes and return codes)
# and the one list of return codes api/return_codes.def (their names, for
# the trace) by config and verbs; the trace's declarations trace/trace.h
# by services (a program's environment is cleared of trace descriptors).
# Of node/, the layers see the node's interface headers only: the node
# seam (node/node_queries.h) is the tools', not the library's.
set(ZEPH_LAYERS base node services trace names config verbs api)
# Layers of headers only: a view, no object library.
set(ZEPH_HEADER_LAYERS node)
set(ZEPH_LAYER_FILES_node APPCCFG.h APPCDEF.h QVKAPI.h QVNCODES.h)
set(ZEPH_LAYER_SEES_services trace/trace.h)
set(ZEPH_LAYER_SEES_config api/ZEPHAPI.h api/return_codes.def)
set(ZEPH_LAYER_SEES_verbs api/ZEPHAPI.h api/return_codes.def)
set(ZEPH_LAYER_VIEWS ${PROJECT_BINARY_DIR}/layers)

function(zeph_layer_view layer)
  set(view ${ZEPH_LAYER_VIEWS}/${layer})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(seen IN LISTS ZEPH_LAYERS)
    if(DEFINED ZEPH_LAYER_FILES_${seen})
      file(MAKE_DIRECTORY ${view}/${seen})
      foreach(f IN LISTS ZEPH_LAYER_FILES_${seen})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${seen}/${f} ${view}/${seen}/${f} SYMBOLIC)
      endforeach()
    else()
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${seen} ${view}/${seen} SYMBOLIC)
    endif()
    if(seen STREQUAL layer)
      break()
    endif()
  endforeach()
  foreach(file IN LISTS ZEPH_LAYER_SEES_${layer})
    get_filename_component(dir ${file} DIRECTORY)
    file(MAKE_DIRECTORY ${view}/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${file} ${view}/${file} SYMBOLIC)
  endforeach()
endfunction()

set(ZEPH_CODE_LAYERS "")
foreach(layer IN LISTS ZEPH_LAYERS)
  zeph_layer_view(${layer})
  if(layer IN_LIST ZEPH_HEADER_LAYERS)
    continue()
  endif()
  list(APPEND ZEPH_CODE_LAYERS ${layer})
  add_library(zeph_${layer}_obj OBJECT)
  target_include_directories(zeph_${layer}_obj PRIVATE ${ZEPH_LAYER_VIEWS}/${layer})
  list(APPEND ZEPH_LAYER_OBJECTS $<TARGET_OBJECTS:zeph_${layer}_obj>)
endforeach()
