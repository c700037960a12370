# SPDX-License-Identifier: Apache-2.0
# The MATLAB and Octave toolbox of toolbox/, packaged twice: tavlin-VERSION.tar.gz, an Octave
# package that `pkg install` takes offline (the build's tavlin.jar inside), and the octave-tavlin
# component of the Debian packages, in dh-octave's layout, whose tavlin.jar links to the main
# package's /usr/share/java/tavlin.jar. The component is left out of a plain `cmake --install`.
#
# In: TAVLIN_MAINTAINER, the tavlin_jar target. Out: TAVLIN_OCTAVE_TARBALL, TAVLIN_OCTAVE_PACKAGE_DIR.

set(_tavlin_toolbox "${PROJECT_SOURCE_DIR}/toolbox")
set(_tavlin_octave "${CMAKE_CURRENT_BINARY_DIR}/octave")
set(_tavlin_octave_name "tavlin-${PROJECT_VERSION}")

# Octave's DESCRIPTION wants a release date: the one CHANGELOG.md gives this version.
file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" _tavlin_heading REGEX "^## ${PROJECT_VERSION} - [0-9-]+$")
if(NOT _tavlin_heading)
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## ${PROJECT_VERSION} - YYYY-MM-DD\" to date the Octave package")
endif()
string(REGEX REPLACE ".* - " "" TAVLIN_RELEASE_DATE "${_tavlin_heading}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
configure_file("${_tavlin_toolbox}/DESCRIPTION.in" "${_tavlin_octave}/DESCRIPTION" @ONLY)
# In a package folder, never at the top of build/octave, where an Octave started there would take
# it for core Octave's version function.
configure_file("${_tavlin_toolbox}/+lpt/version.m.in" "${_tavlin_octave}/+lpt/version.m" @ONLY)

file(GLOB_RECURSE _tavlin_toolbox_files CONFIGURE_DEPENDS "${_tavlin_toolbox}/*")
set(TAVLIN_OCTAVE_TARBALL "${_tavlin_octave}/${_tavlin_octave_name}.tar.gz")
set(_stage "${_tavlin_octave}/${_tavlin_octave_name}")
# Octave's package layout: DESCRIPTION, COPYING, INDEX and pre_install.m (which pkg install runs
# first, and does not install) at the top, and in inst/ what `pkg install` copies into the
# package's folder, PKG_ADD included. The mtime keeps the tarball's
# bytes the same from build to build.
add_custom_command(OUTPUT "${TAVLIN_OCTAVE_TARBALL}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_stage}"
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${_tavlin_toolbox}/+lpt" "${_stage}/inst/+lpt"
  COMMAND "${CMAKE_COMMAND}" -E rm "${_stage}/inst/+lpt/version.m.in"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_tavlin_octave}/+lpt/version.m" "${_stage}/inst/+lpt/"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_tavlin_toolbox}/PKG_ADD" "${_tavlin_toolbox}/PKG_DEL"
          "${CMAKE_CURRENT_BINARY_DIR}/tavlin.jar" "${_stage}/inst/"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_tavlin_octave}/DESCRIPTION" "${_tavlin_toolbox}/INDEX"
          "${_tavlin_toolbox}/pre_install.m" "${_stage}/"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${_stage}/COPYING"
  COMMAND "${CMAKE_COMMAND}" -E tar czf "${TAVLIN_OCTAVE_TARBALL}" --mtime=${TAVLIN_RELEASE_DATE} -- "${_tavlin_octave_name}"
  DEPENDS ${_tavlin_toolbox_files} "${_tavlin_octave}/DESCRIPTION" "${_tavlin_octave}/+lpt/version.m"
          "${PROJECT_SOURCE_DIR}/LICENSE" tavlin_jar "${CMAKE_CURRENT_BINARY_DIR}/tavlin.jar"
  WORKING_DIRECTORY "${_tavlin_octave}"
  COMMENT "Packing the Octave package ${_tavlin_octave_name}.tar.gz"
  VERBATIM)
add_custom_target(tavlin_octave_package ALL DEPENDS "${TAVLIN_OCTAVE_TARBALL}")

# Debian's Octave packages: the functions and PKG_ADD in share/octave/packages/NAME-VERSION, with
# DESCRIPTION and INDEX in its packinfo/, where Octave's `pkg rebuild` (run by octave's dpkg
# trigger on that folder) finds them. No COPYING there: the licence is in the copyright file.
set(TAVLIN_OCTAVE_PACKAGE_DIR "share/octave/packages/${_tavlin_octave_name}")
set(_component COMPONENT octave EXCLUDE_FROM_ALL)
install(DIRECTORY "${_tavlin_toolbox}/+lpt" DESTINATION "${TAVLIN_OCTAVE_PACKAGE_DIR}" ${_component}
  PATTERN version.m.in EXCLUDE)
install(FILES "${_tavlin_octave}/+lpt/version.m" DESTINATION "${TAVLIN_OCTAVE_PACKAGE_DIR}/+lpt" ${_component})
install(FILES "${_tavlin_toolbox}/PKG_ADD" "${_tavlin_toolbox}/PKG_DEL" DESTINATION "${TAVLIN_OCTAVE_PACKAGE_DIR}" ${_component})
install(FILES "${_tavlin_octave}/DESCRIPTION" "${_tavlin_toolbox}/INDEX" DESTINATION "${TAVLIN_OCTAVE_PACKAGE_DIR}/packinfo"
  ${_component})
# PKG_ADD adds the tavlin.jar beside it; here that is the main package's classes-only jar.
cmake_path(RELATIVE_PATH TAVLIN_INSTALL_JARDIR BASE_DIRECTORY "${TAVLIN_OCTAVE_PACKAGE_DIR}" OUTPUT_VARIABLE _tavlin_up)
file(MAKE_DIRECTORY "${_tavlin_octave}/link")
file(CREATE_LINK "${_tavlin_up}/tavlin.jar" "${_tavlin_octave}/link/tavlin.jar" SYMBOLIC)
install(FILES "${_tavlin_octave}/link/tavlin.jar" DESTINATION "${TAVLIN_OCTAVE_PACKAGE_DIR}" ${_component})
