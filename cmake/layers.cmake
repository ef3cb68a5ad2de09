# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The library's layer stack, lowest first. Each layer is an OBJECT library
# compiled with one include directory: a view in the build tree that holds
# symlinks to the layer's own folder and to the folders of the layers below
# it, nothing else. So every header has one spelling from the repository
# root ("names/names.h"), and a header of a higher layer is simply not
# there: an upward include fails to compile.
#
#   base    the leaf: field rules, ASCII helpers, the path-list walk, the sleep
#   node    the services record and its defaults (the node, the host)
#   names   conversion, name checks, address-derived names (the resolver
#           through the services record)
#   config  the profile lookup, the response-file reader and rewriter
#   verbs   START_ZEPH, STOP_ZEPH, the LU verbs, the setup tool launch
#   api     the entry ZEPHAPI and its dispatch
#
# The public header api/ZEPHAPI.h (the blocks, opcodes and return codes)
# and the one list of return codes api/return_codes.def (their names, for
# the trace) are what config and verbs may see of the entry layer: their
# views hold those files, not the api folder.
set(ZEPH_LAYERS base node names config verbs api)
set(ZEPH_LAYERS_SEEING_PUBLIC_HEADER config verbs)
set(ZEPH_LAYER_VIEWS ${PROJECT_BINARY_DIR}/layers)

function(zeph_layer_view layer)
  set(view ${ZEPH_LAYER_VIEWS}/${layer})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(seen IN LISTS ZEPH_LAYERS)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${seen} ${view}/${seen} SYMBOLIC)
    if(seen STREQUAL layer)
      break()
    endif()
  endforeach()
  if(layer IN_LIST ZEPH_LAYERS_SEEING_PUBLIC_HEADER)
    file(MAKE_DIRECTORY ${view}/api)
    foreach(public ZEPHAPI.h return_codes.def)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/api/${public} ${view}/api/${public} SYMBOLIC)
    endforeach()
  endif()
endfunction()

foreach(layer IN LISTS ZEPH_LAYERS)
  zeph_layer_view(${layer})
  add_library(zeph_${layer}_obj OBJECT)
  target_include_directories(zeph_${layer}_obj PRIVATE ${ZEPH_LAYER_VIEWS}/${layer})
  list(APPEND ZEPH_LAYER_OBJECTS $<TARGET_OBJECTS:zeph_${layer}_obj>)
endforeach()
