zeph_add_test(lu_verbs_test ${CMAKE_CURRENT_SOURCE_DIR}/lu_verbs_test.cpp)
