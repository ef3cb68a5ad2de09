# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Install-time part of cmake/install.cmake: writes zeph.pc with absolute
# directories under the install prefix in effect (CMAKE_INSTALL_PREFIX at
# install time) and installs it into <libdir>/pkgconfig. A directory that
# was configured as an absolute path is written as it is.
set(prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(NORMAL_PATH prefix)
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
foreach(dir libdir includedir)
  if(IS_ABSOLUTE "${zeph_pc_${dir}}")
    set(${dir} "${zeph_pc_${dir}}")
    set(${dir}_path "${zeph_pc_${dir}}")
  else()
    set(${dir} "\${prefix}/${zeph_pc_${dir}}")
    cmake_path(APPEND prefix "${zeph_pc_${dir}}" OUTPUT_VARIABLE ${dir}_path)
  endif()
endforeach()
configure_file("${zeph_pc_template}" "${zeph_pc_out}" @ONLY)
file(INSTALL DESTINATION "${libdir_path}/pkgconfig" TYPE FILE FILES "${zeph_pc_out}")
