# Setup tool launch and the host's child sessions and queue.
zeph_add_test(launch_test
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_qvsetup_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_queue_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launch_real_test.cpp)
