# Installs the library, its header, the stand-in node, a pkg-config file
# and a CMake package (find_package(zeph) gives zeph::zeph).
include(CMakePackageConfigHelpers)

install(TARGETS zeph EXPORT zephTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/api/ZEPHAPI.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zephTargets NAMESPACE zeph:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zephConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zephConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zephConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zephConfig.cmake ${PROJECT_BINARY_DIR}/zephConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)

configure_file(${PROJECT_SOURCE_DIR}/cmake/zeph.pc.in ${PROJECT_BINARY_DIR}/zeph.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeph.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
