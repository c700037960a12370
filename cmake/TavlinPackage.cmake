# SPDX-License-Identifier: Apache-2.0
# The Debian packages, made by `cpack -G DEB` in the build folder: tavlin, with the 64-bit library
# and the jar, never the 32-bit library, which an amd64 package must not ship; and octave-tavlin,
# the MATLAB and Octave toolbox in Debian's Octave layout (TavlinOctave.cmake), which uses that
# jar. check-deb runs lintian on both.
#
# In: TAVLIN_MAINTAINER, TAVLIN_JAVADOC_DIR, TAVLIN_OCTAVE_PACKAGE_DIR. Out: the Debian documents installed into
# share/doc of each package.

# changelog.gz, written from CHANGELOG.md; the build fails if its newest entry is not this version.
set(_tavlin_debian "${CMAKE_CURRENT_BINARY_DIR}/debian")
add_custom_command(OUTPUT "${_tavlin_debian}/changelog.gz"
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian-changelog" "${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md"
          tavlin "${PROJECT_VERSION}" "${TAVLIN_MAINTAINER}" "${_tavlin_debian}/changelog.gz"
  DEPENDS CHANGELOG.md packaging/debian-changelog
  COMMENT "Writing the Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(tavlin_debian_changelog ALL DEPENDS "${_tavlin_debian}/changelog.gz")
install(FILES "${_tavlin_debian}/changelog.gz" packaging/copyright DESTINATION share/doc/tavlin)
# Debian wants each binary package's own copyright and changelog, the same source's included.
install(FILES "${_tavlin_debian}/changelog.gz" packaging/copyright DESTINATION share/doc/octave-tavlin
  COMPONENT octave EXCLUDE_FROM_ALL)
install(DIRECTORY "${TAVLIN_JAVADOC_DIR}/" DESTINATION share/doc/tavlin/api)

set(CPACK_PACKAGE_NAME tavlin)
set(CPACK_PACKAGE_VENDOR "Tavlin developers")
set(CPACK_PACKAGE_CONTACT "${TAVLIN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# One package per component: what install() gives no component (Unspecified) is tavlin itself.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified octave)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# Each field is set per component: CPack takes an empty component field for unset, and would
# then give octave-tavlin the main package's.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME tavlin)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION java)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SHLIBDEPS ON)
# The shipped classes run on Java 8 and later. The API pages load jQuery from Debian's packages
# (see TavlinDebianStage.cmake); without them the pages still read, only the search box is dead.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "default-jre-headless | java8-runtime-headless, libjs-jquery, libjs-jquery-ui")
# Debian wants description lines of at most 80 characters, the leading space included.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "write bytes to x86 I/O ports from Java
Tavlin is a small JNI library that lets Java programs write a byte to an
I/O port, such as a PC parallel port's data register or a port of an I/O
card, for trigger codes to EEG and physiology recorders, lab equipment and
hobby hardware.

This package holds the library, the jar that loads it, and the API
documentation.")

# octave-tavlin: M files only, so for every architecture. Octave reaches the jar through its
# embedded JVM, which Debian's octave only recommends; the toolbox cannot work without one.
set(CPACK_DEBIAN_OCTAVE_PACKAGE_NAME octave-tavlin)
set(CPACK_DEBIAN_OCTAVE_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_OCTAVE_PACKAGE_SECTION math)
set(CPACK_DEBIAN_OCTAVE_PACKAGE_DEPENDS
  "octave (>= 7.1.0), tavlin (>= ${PROJECT_VERSION}), default-jre-headless | java8-runtime-headless")
set(CPACK_DEBIAN_OCTAVE_DESCRIPTION "trigger codes to x86 I/O ports from Octave
The lpt functions of this Octave package write bytes and trigger pulses to
x86 I/O ports, such as a PC parallel port's data register or a port of an
I/O card, for EEG and physiology recorders, through Tavlin's library. They
check every argument before anything is written, fail loudly before a
session when writes would have no effect, and journal every write with its
timing on request.

Load it with: pkg load tavlin")
# Its one maintainer script, a preinst that refuses to unpack over a tavlin that Octave's pkg
# install put in the same folder (the tarball's pre_install.m refuses the other order). Strict
# permissions give it the 0755 Debian wants, whatever the checkout's umask.
set(CPACK_DEBIAN_OCTAVE_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/octave-tavlin/preinst")
set(CPACK_DEBIAN_OCTAVE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/TavlinDebianStage.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/TavlinDebianCheck.cmake")
include(CPack)
