# SPDX-License-Identifier: Apache-2.0
# The API documentation: javadoc over the shipped sources, into build/api, under the same --release
# as the compiled classes. -Xdoclint:all with -Werror makes a missing or malformed doc comment on
# any documented member a build failure, as -Werror does for javac.
#
# Only the API is documented; the internal packages are on the source path, for the links.
# In: TAVLIN_API_SOURCES, TAVLIN_JAVA_SOURCES and TAVLIN_JAVA8_FLAGS, the javac flags of the shipped classes. Out: target tavlin_javadoc and
# TAVLIN_JAVADOC_DIR, whose index-all.html is the file the build tracks.
set(TAVLIN_JAVADOC_DIR "${CMAKE_CURRENT_BINARY_DIR}/api")

list(FIND TAVLIN_JAVA8_FLAGS --release _tavlin_release_at)
if(_tavlin_release_at LESS 0)
  message(FATAL_ERROR "TAVLIN_JAVA8_FLAGS has no --release, which javadoc must share with javac")
endif()
math(EXPR _tavlin_release_at "${_tavlin_release_at} + 1")
list(GET TAVLIN_JAVA8_FLAGS ${_tavlin_release_at} _tavlin_javadoc_release)

set(_tavlin_javadoc_sources "")
foreach(_source IN LISTS TAVLIN_API_SOURCES)
  cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE _source)
  list(APPEND _tavlin_javadoc_sources "${_source}")
endforeach()

# Files of an earlier run that a source no longer produces would stay behind, so the folder is
# made anew each time.
add_custom_command(OUTPUT "${TAVLIN_JAVADOC_DIR}/index-all.html"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${TAVLIN_JAVADOC_DIR}"
  COMMAND "${Java_JAVADOC_EXECUTABLE}" --release ${_tavlin_javadoc_release}
          -Xdoclint:all -Werror -quiet -notimestamp
          -encoding UTF-8 -docencoding UTF-8 -charset UTF-8
          -windowtitle "Tavlin ${PROJECT_VERSION} API" -doctitle "Tavlin ${PROJECT_VERSION} API"
          -sourcepath "${CMAKE_CURRENT_SOURCE_DIR}/java:${CMAKE_CURRENT_BINARY_DIR}/generated"
          -d "${TAVLIN_JAVADOC_DIR}" ${_tavlin_javadoc_sources}
  DEPENDS ${TAVLIN_JAVA_SOURCES}
  COMMENT "Writing the API documentation with javadoc"
  VERBATIM)
add_custom_target(tavlin_javadoc ALL DEPENDS "${TAVLIN_JAVADOC_DIR}/index-all.html")
