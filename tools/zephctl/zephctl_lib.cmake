# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# zephctl's code but main.cpp, by concern, as one static library:
# zephctl_add_library(<name> <core>) makes it, linked with <core>. The program, the tests and the
# benchmarks link zephctl_lib (tools/zephctl/CMakeLists.txt); the fuzz
# build makes a copy of its own with its instrumentation (fuzz/CMakeLists.txt).
# <core> is the library's core of the caller's choice (zeph_core, or the
# fuzz build's): zephctl holds one copy of the library.
set(ZEPHCTL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZEPHCTL_LIB_SOURCES
  # the command line: words, errors, exit statuses, completion, version
  cli/command_error.cpp cli/command_words.cpp cli/completion_script.cpp cli/environment_file.cpp
  cli/exit_codes.cpp cli/home_choice.cpp cli/interrupt_note.cpp cli/key_credential.cpp
  cli/progress.cpp cli/version_info.cpp
  # the blocks' fields and the options bound to them
  vocabulary/block_fields.cpp vocabulary/block_words.cpp vocabulary/cmd_vocabulary.cpp
  vocabulary/field_options.cpp vocabulary/field_table.cpp vocabulary/start_options.cpp
  vocabulary/verb_options.cpp vocabulary/vocabulary.cpp
  # start and stop
  start/cmd_start.cpp start/cmd_stop.cpp start/program_lookup.cpp start/scratch_dir.cpp
  start/start_flow.cpp start/start_look.cpp start/start_phase.cpp start/start_plan.cpp
  start/unified_diff.cpp
  # the LU verbs
  lu/cmd_define_lu.cpp lu/cmd_lu.cpp lu/define_flow.cpp lu/dropped_aliases.cpp lu/lu_compare.cpp
  lu/lu_dry_run.cpp lu/lu_listing.cpp lu/lu_record_fields.cpp
  # the desired state of a state file
  apply/apply_block.cpp apply/apply_fields.cpp apply/apply_file.cpp apply/apply_plan.cpp
  apply/apply_report.cpp apply/apply_start.cpp apply/cmd_apply.cpp apply/state_tree.cpp
  # the stand-in node's administration
  admin/cmd_node.cpp admin/node_check.cpp admin/node_log_view.cpp admin/node_programs.cpp
  admin/node_reports.cpp admin/node_view.cpp admin/node_changes.cpp
  # what an operator of a fleet reads: drift, metrics, zephctl's records in the node home
  admin/apply_record.cpp admin/drift.cpp admin/metrics.cpp admin/node_records.cpp
  admin/verb_record.cpp
  # the fleet's name agreement, from its hosts' reports
  fleet/agreement.cpp fleet/cmd_fleet.cpp
  # the name planner
  planner/cmd_names.cpp planner/planner.cpp planner/planner_bits.cpp planner/planner_template.cpp
  planner/planner_threads.cpp planner/planner_walk.cpp
  # reports: JSON and text, the library's account of a verb, codes
  report/json_out.cpp report/node_codes.cpp report/return_codes.cpp report/shell_quote.cpp
  report/terminal_text.cpp report/verb_events.cpp report/verb_report.cpp)
list(TRANSFORM ZEPHCTL_LIB_SOURCES PREPEND ${ZEPHCTL_DIR}/)

function(zephctl_add_library name core)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(Threads REQUIRED)
  find_package(yaml-cpp REQUIRED)
  # Each command's help text is the first paragraph of its section of the
  # manual page, made into a table at build time (tools/manual_help).
  set(help ${CMAKE_CURRENT_BINARY_DIR}/${name}_manual_help.cpp)
  add_custom_command(OUTPUT ${help}
    COMMAND manual_help generate ${PROJECT_SOURCE_DIR}/docs/zephctl.1 ${help}
    DEPENDS manual_help ${PROJECT_SOURCE_DIR}/docs/zephctl.1
    COMMENT "Taking zephctl's help texts from docs/zephctl.1"
    VERBATIM)
  add_library(${name} STATIC ${ZEPHCTL_LIB_SOURCES} ${help})
  # Headers are spelt from the repository root ("tools/zephctl/cli/context.h");
  # of the library only its door (api/ZEPHAPI.h, api/tool_door.h) and the
  # node seam (node/node_queries.h, node/node_values.h), as
  # tests/layers/check_tools_door.sh enforces.
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  # Where the installed node programs are, seen from zephctl's installed bin/.
  file(RELATIVE_PATH reldir ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_PREFIX}/${ZEPH_NODE_PROGRAM_DIR})
  if(IS_ABSOLUTE "${ZEPH_NODE_PROGRAM_DIR}")
    file(RELATIVE_PATH reldir ${CMAKE_INSTALL_FULL_BINDIR} ${ZEPH_NODE_PROGRAM_DIR})
  endif()
  target_compile_definitions(${name} PUBLIC ZEPH_NODE_PROGRAM_RELDIR="${reldir}"
    ZEPHCTL_VERSION="${PROJECT_VERSION}")
  # Everything zephctl knows of the node comes through the node seam
  # (node/node_queries.h), bound at run time to the record of the node's
  # library (zeph_node_seam_binding). The name planner's zeph_names and
  # zeph_base are archives of the library's own objects: the core comes
  # first in the link, so the linker takes each routine once. The library's
  # account of a verb reaches zephctl through the core's trace sink.
  target_link_libraries(${name} PUBLIC ${core} zeph_names zeph_base zeph_node_seam_binding
    CLI11::CLI11 nlohmann_json::nlohmann_json yaml-cpp Threads::Threads)
endfunction()
