# SPDX-License-Identifier: Apache-2.0
# Finds the JDK's JNI headers. FindJNI knows a few fixed install locations and JAVA_HOME; on a
# machine with neither (a Debian box with only the headless JDK) the javac on PATH tells where
# the JDK is. A user points the build elsewhere with -DJAVA_HOME=... or the JAVA_HOME variable.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_program(TAVLIN_JAVAC javac DOC "javac used to locate the JDK when JAVA_HOME is unset")
  if(TAVLIN_JAVAC)
    file(REAL_PATH "${TAVLIN_JAVAC}" _tavlin_javac_real)
    cmake_path(GET _tavlin_javac_real PARENT_PATH _tavlin_jdk_bin)
    cmake_path(GET _tavlin_jdk_bin PARENT_PATH _tavlin_jdk)
    set(JAVA_HOME "${_tavlin_jdk}" CACHE PATH "The JDK to build against")
  endif()
endif()

# The headless JDK has no libjawt, and the library needs only jni.h, so AWT is not asked for.
find_package(JNI REQUIRED COMPONENTS JVM)
