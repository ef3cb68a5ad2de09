# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Installs the project in two layouts and builds consumers against each:
#  - the build tree BUILD into the plain prefix WORK/prefix (lib/, bin/);
#  - a second, library-only configure with the system layout (prefix /usr,
#    libdir lib/x86_64-linux-gnu) staged with DESTDIR into WORK/stage.
# Each time one consumer goes through find_package(zeph), one through
# pkg-config, and both run.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/consumer)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# expect_files(ROOT files...): each of them exists under ROOT.
function(expect_files root)
  foreach(f ${ARGN})
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "not installed: ${root}/${f}")
    endif()
  endforeach()
endfunction()

# pc_variable(OUT VAR): pkg-config's value of VAR for zeph.
function(pc_variable out var)
  execute_process(COMMAND pkg-config --variable=${var} zeph OUTPUT_VARIABLE v
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know zeph")
  endif()
  set(${out} "${v}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/consumer/main.c [=[
#include <stdio.h>
#include <string.h>
#include <QVNCODES.h>
#include <ZEPHAPI.h>
#include <ZEPHEBCD.h>
int main(void)
{
    STOP_ZEPH vcb;
    unsigned char name[8];
    memset(&vcb, 0, sizeof vcb);
    vcb.opcode = 0x1234;
    ZEPHAPI(&vcb);
    if (vcb.primary_rc != PRC_INVALID_VERB || QVN_PRC_OK != 0) return 1;
    if (ZephNameToEbcdic(name, sizeof name, "LU1") != 0 || name[0] != 0xD3) return 1;
    puts("consumer ok");
    return 0;
}
]=])
file(WRITE ${WORK}/consumer/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(zeph 1 REQUIRED)
add_executable(consumer main.c)
target_link_libraries(consumer PRIVATE zeph::zeph)
]=])

# consume(NAME PREFIX_PATH LIBS): the find_package consumer, configured
# against PREFIX_PATH, built and run with LD_LIBRARY_PATH LIBS.
function(consume name prefix_path libs)
  set(dir ${WORK}/consumer/${name})
  set(ENV{LD_LIBRARY_PATH} ${libs})
  run(${CMAKE_COMMAND} -S ${WORK}/consumer -B ${dir} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix_path})
  run(${CMAKE_COMMAND} --build ${dir})
  run(${dir}/consumer)
endfunction()

# The plain prefix.
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
expect_files(${prefix} lib/libzeph.so include/ZEPHAPI.h include/ZEPHEBCD.h include/QVNCODES.h
  lib/pkgconfig/zeph.pc lib/cmake/zeph/zephConfig.cmake libexec/zeph-standin/QVSETUP.EXE
  libexec/zeph-standin/QVSTART libexec/zeph-standin/QVSTOP bin/zephctl share/man/man3/ZEPHAPI.3
  share/man/man3/START_ZEPH.3 share/man/man5/node.yml.5 share/man/man8/zeph-node.service.8
  share/doc/zeph/examples/define_local_lu.c)
file(GLOB libs ${prefix}/lib/libqvnode.so.1*)
if(NOT libs)
  message(FATAL_ERROR "not installed: lib/libqvnode.so.1")
endif()

# Installed zephctl finds the node's programs off the general PATH, and
# prints that directory for others.
execute_process(COMMAND env -u LD_LIBRARY_PATH PATH=/usr/bin:/bin ${prefix}/bin/zephctl
    node init ${WORK}/node-home --json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(JSON program_dir ERROR_VARIABLE json_err GET "${out}" node_program_dir)
if(NOT rc EQUAL 0 OR NOT program_dir STREQUAL "${prefix}/libexec/zeph-standin")
  message(FATAL_ERROR "installed zephctl node init: ${rc} ${json_err}\n${out}\n${err}")
endif()

consume(plain ${prefix} ${prefix}/lib)
# Installed, the library finds the node's library beside itself.
unset(ENV{LD_LIBRARY_PATH})
run(${WORK}/consumer/plain/consumer)

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
pc_variable(inc includedir)
if(NOT inc STREQUAL "${prefix}/include")
  message(FATAL_ERROR "zeph.pc gives includedir ${inc}, expected ${prefix}/include")
endif()
execute_process(COMMAND pkg-config --cflags --libs zeph OUTPUT_VARIABLE flags
  OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(flags)
run(cc ${WORK}/consumer/main.c -o ${WORK}/consumer/pc_plain ${flags})
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run(${WORK}/consumer/pc_plain)

# The system layout: a library-only configure with the multiarch libdir,
# installed with DESTDIR staging.
set(sys ${WORK}/sys-build)
set(stage ${WORK}/stage)
set(multiarch lib/x86_64-linux-gnu)
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${sys} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=${multiarch} -DZEPH_BUILD_TESTS=OFF
  -DZEPH_BUILD_TOOLS=OFF)
run(${CMAKE_COMMAND} --build ${sys} -j 4)
set(ENV{DESTDIR} ${stage})
run(${CMAKE_COMMAND} --install ${sys})
unset(ENV{DESTDIR})
expect_files(${stage}/usr ${multiarch}/libzeph.so ${multiarch}/libqvnode.so.1
  ${multiarch}/pkgconfig/zeph.pc ${multiarch}/cmake/zeph/zephConfig.cmake include/ZEPHAPI.h
  libexec/zeph-standin/QVSTART)

# zeph.pc names the system directories, not the staging ones.
set(ENV{PKG_CONFIG_PATH} ${stage}/usr/${multiarch}/pkgconfig)
foreach(pair "prefix=/usr" "libdir=/usr/${multiarch}" "includedir=/usr/include")
  string(REPLACE "=" ";" kv ${pair})
  list(GET kv 0 var)
  list(GET kv 1 want)
  pc_variable(got ${var})
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "staged zeph.pc gives ${var}=${got}, expected ${want}")
  endif()
endforeach()
# Built against the staged tree, as a package build would, through pkg-config's sysroot.
# (The system directories are kept: under the sysroot they are not the system's.)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${stage})
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
execute_process(COMMAND pkg-config --cflags --libs zeph OUTPUT_VARIABLE flags
  OUTPUT_STRIP_TRAILING_WHITESPACE)
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
separate_arguments(flags)
run(cc ${WORK}/consumer/main.c -o ${WORK}/consumer/pc_sys ${flags})
set(ENV{LD_LIBRARY_PATH} ${stage}/usr/${multiarch})
run(${WORK}/consumer/pc_sys)

# The CMake package computes its prefix from where it lies in the stage.
consume(sys ${stage}/usr ${stage}/usr/${multiarch})
