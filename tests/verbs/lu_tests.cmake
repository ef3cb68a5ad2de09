# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
zeph_add_test(lu_verbs_test ${CMAKE_CURRENT_SOURCE_DIR}/lu_verbs_test.cpp)

# STOP_ZEPH: the stop command as it is run.
zeph_add_test(stop_test ${CMAKE_CURRENT_SOURCE_DIR}/stop_test.cpp)

# The LU verbs end to end through the stand-in node's APPC entry.
zeph_add_test(lu_node_test ${CMAKE_CURRENT_SOURCE_DIR}/lu_node_test.cpp)
target_link_libraries(lu_node_test PRIVATE qvnode_home)
