# SPDX-License-Identifier: Apache-2.0
# CPack runs this on the packages it has just built. dpkg-shlibdeps can fail quietly (a tool it runs
# is not on PATH, a library it cannot place), and CPackDeb then builds tavlin's package with no
# Depends at all: it installs, and breaks on a machine without the C library it was linked to.
# That package is removed here and cpack fails, rather than leaving it to be installed.
foreach(_file IN LISTS CPACK_PACKAGE_FILES)
  cmake_path(GET _file FILENAME _name)
  if(NOT _name MATCHES "^tavlin_.*\\.deb$")
    continue()
  endif()
  execute_process(COMMAND dpkg-deb --field "${_file}" Depends
    OUTPUT_VARIABLE _depends ERROR_VARIABLE _error RESULT_VARIABLE _status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _status EQUAL 0)
    file(REMOVE "${_file}")
    message(FATAL_ERROR "cannot read the Depends of ${_name}, so cannot tell whether it would run where it"
      " installs; removed it. dpkg-deb said (status ${_status}): ${_error}Run cpack with the system's PATH"
      " (dpkg-deb runs tar from it)")
  endif()
  if(NOT _depends MATCHES "(^|, )libc6 ")
    file(REMOVE "${_file}")
    message(FATAL_ERROR "${_name} was built with Depends [${_depends}], without libc6: dpkg-shlibdeps found no"
      " library it needs, so the package would install where it cannot run; removed it. Run cpack with the"
      " system's PATH (dpkg-shlibdeps runs dpkg-query from it), and with dpkg-dev installed")
  endif()
endforeach()
