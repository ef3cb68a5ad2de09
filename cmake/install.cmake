# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Installs the library, its headers, the stand-in node, the section 3 man
# pages and the examples, a pkg-config file and a CMake package
# (find_package(zeph) gives zeph::zeph).
include(CMakePackageConfigHelpers)

install(TARGETS zeph EXPORT zephTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# ZEPHAPI.h: the blocks and the library's codes; ZEPHEBCD.h: EBCDIC names;
# QVNCODES.h: the codes the node can give back for the LU verbs.
foreach(h IN LISTS ZEPH_PUBLIC_HEADERS)
  install(FILES ${PROJECT_SOURCE_DIR}/${h} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()
install(EXPORT zephTargets NAMESPACE zeph:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zephConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zephConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zephConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zephConfig.cmake ${PROJECT_BINARY_DIR}/zephConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)

# zeph.pc is written at install time, with the directories of the prefix
# actually installed to (cmake --install --prefix may differ from the
# configured one); DESTDIR staging does not change what it says.
install(CODE "
  set(zeph_pc_template [[${PROJECT_SOURCE_DIR}/cmake/zeph.pc.in]])
  set(zeph_pc_out [[${PROJECT_BINARY_DIR}/pkgconfig/zeph.pc]])
  set(zeph_pc_libdir [[${CMAKE_INSTALL_LIBDIR}]])
  set(zeph_pc_includedir [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  include([[${PROJECT_SOURCE_DIR}/cmake/write_pc.cmake]])
")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/man3/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  FILES_MATCHING PATTERN "*.3")
install(FILES ${PROJECT_SOURCE_DIR}/examples/define_local_lu.c
  ${PROJECT_SOURCE_DIR}/examples/define_partners.cpp ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  ${PROJECT_SOURCE_DIR}/examples/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
