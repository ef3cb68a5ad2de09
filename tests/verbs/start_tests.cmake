# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Setup tool launch.
zeph_add_test(launch_test
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_qvsetup_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_real_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_sigchld_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_caller_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_no_pidfd_test.cpp)
target_link_libraries(launch_test PRIVATE zeph_fake_node)

# The start verb against a fake node and fake program services.
zeph_add_test(start_test
  ${CMAKE_CURRENT_SOURCE_DIR}/start_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/start_complete_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/start_compare_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/start_branch_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/start_shell_chars_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/start_plan_test.cpp)
target_link_libraries(start_test PRIVATE zeph_fake_node)

# START_ZEPH end to end through the stand-in node (takes half a minute).
zeph_add_test(start_e2e_test ${CMAKE_CURRENT_SOURCE_DIR}/start_e2e_test.cpp)
target_link_libraries(start_e2e_test PRIVATE qvnode_home)
add_dependencies(start_e2e_test QVSETUP.EXE QVSTART QVSTOP)

# The verbs' trace: one failure event per cause, through the services record.
find_package(nlohmann_json REQUIRED)
zeph_add_test(verb_trace_test
  ${CMAKE_CURRENT_SOURCE_DIR}/start_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trace_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/program_events_test.cpp)
target_link_libraries(verb_trace_test PRIVATE zeph_fake_node nlohmann_json::nlohmann_json)
