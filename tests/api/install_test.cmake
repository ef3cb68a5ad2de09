# Installs the build tree into WORK/prefix, then builds two small consumers
# against it, one through find_package(zeph) and one through pkg-config,
# and runs them.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/consumer)
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(f lib/libzeph.so include/ZEPHAPI.h lib/pkgconfig/zeph.pc lib/cmake/zeph/zephConfig.cmake
    bin/QVSETUP.EXE bin/QVSTART bin/QVSTOP)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB libs ${prefix}/lib/libqvnode.so*)
if(NOT libs)
  message(FATAL_ERROR "not installed: lib/libqvnode.so")
endif()

file(WRITE ${WORK}/consumer/main.c [=[
#include <stdio.h>
#include <string.h>
#include <ZEPHAPI.h>
int main(void)
{
    STOP_ZEPH vcb;
    memset(&vcb, 0, sizeof vcb);
    vcb.opcode = 0x1234;
    ZEPHAPI(&vcb);
    if (vcb.primary_rc != PRC_INVALID_VERB) return 1;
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

set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run(${CMAKE_COMMAND} -S ${WORK}/consumer -B ${WORK}/consumer/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK}/consumer/build)
# Installed, the library finds the node's library beside itself.
unset(ENV{LD_LIBRARY_PATH})
run(${WORK}/consumer/build/consumer)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs zeph OUTPUT_VARIABLE flags
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know zeph")
endif()
separate_arguments(flags)
run(cc ${WORK}/consumer/main.c -o ${WORK}/consumer/pc_consumer ${flags})
run(${WORK}/consumer/pc_consumer)
