# SPDX-License-Identifier: Apache-2.0
# The 32-bit library, for 32-bit JVMs: the same source built again by a nested build of this
# project with -m32, when the compiler can make i386 binaries (Debian's g++-multilib).
include(ExternalProject)

set(TAVLIN_I386_LIBRARY "")
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  return()
endif()
try_compile(TAVLIN_HAVE_M32 "${CMAKE_CURRENT_BINARY_DIR}/i386-probe"
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/i386-probe.cpp"
  COMPILE_DEFINITIONS -m32
  LINK_OPTIONS -m32)
if(NOT TAVLIN_HAVE_M32)
  message(STATUS "No 32-bit toolchain (Debian: apt-get install g++-multilib): building the 64-bit library only")
  return()
endif()

set(TAVLIN_I386_DIR "${CMAKE_CURRENT_BINARY_DIR}/i386")
set(TAVLIN_I386_LIBRARY "${TAVLIN_I386_DIR}/libtavlin.so")
ExternalProject_Add(tavlin_i386
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${TAVLIN_I386_DIR}"
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/i386-linux-gnu.cmake"
    "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
    "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
    "-DJAVA_HOME=${JAVA_HOME}"
    -DTAVLIN_NATIVE_ONLY=ON
    "-DTAVLIN_WARNINGS_AS_ERRORS=${TAVLIN_WARNINGS_AS_ERRORS}"
    "-DBUILD_TESTING=${BUILD_TESTING}"
  BUILD_BYPRODUCTS "${TAVLIN_I386_LIBRARY}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
