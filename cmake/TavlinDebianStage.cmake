# SPDX-License-Identifier: Apache-2.0
# CPack runs this on the staged files before it builds the Debian package. Debian ships jQuery once,
# in libjs-jquery and libjs-jquery-ui, and wants packages to use those copies rather than embed
# their own, so the copies javadoc wrote become relative links to them, and javadoc's notices for
# its copies (legal/jquery.md, legal/jqueryUI.md) go with them: the copyright files of those
# packages cover what the links resolve to. A plain `cmake --install` keeps javadoc's own copies
# and notices, which work anywhere. Each package is staged in a folder of its own, named for its
# component: the API pages are the main one's, Unspecified.
# CPackDeb needs file to read the ELF files, and without dpkg-dev's dpkg-shlibdeps it would make the
# package with no Depends at all: both are asked for here, by their Debian package names. Only
# PATH counts, as for the tools dpkg-shlibdeps itself runs: a copy in /usr/bin that PATH leaves
# out would pass this check and still give a package with no Depends (TavlinDebianCheck.cmake
# catches that too).
set(_tavlin_missing "")
foreach(_tool_package IN ITEMS file=file dpkg-shlibdeps=dpkg-dev)
  string(REPLACE "=" ";" _tool_package "${_tool_package}")
  list(GET _tool_package 0 _tool)
  find_program(_tavlin_found_${_tool} "${_tool}" NO_CACHE NO_PACKAGE_ROOT_PATH NO_CMAKE_PATH
    NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH NO_CMAKE_INSTALL_PREFIX)
  if(NOT _tavlin_found_${_tool})
    list(GET _tool_package 1 _package)
    list(APPEND _tavlin_missing "${_package}")
  endif()
endforeach()
if(_tavlin_missing)
  list(JOIN _tavlin_missing " " _tavlin_missing)
  message(FATAL_ERROR "the Debian package needs ${_tavlin_missing}, which this machine lacks: as root,"
    " apt-get install --no-install-recommends ${_tavlin_missing}; then run cpack again")
endif()

file(GLOB_RECURSE _tavlin_api_files "${CPACK_TEMPORARY_DIRECTORY}/Unspecified/*/share/doc/tavlin/api/*")
if(NOT _tavlin_api_files)
  message(FATAL_ERROR "no share/doc/tavlin/api under ${CPACK_TEMPORARY_DIRECTORY}")
endif()

# Where each of javadoc's jQuery files (the folder differs between JDKs) is in /usr/share, and
# javadoc's notice for it in api/legal.
set(_tavlin_jquery
  "^jquery-[0-9.]+\\.min\\.js$" javascript/jquery/jquery.min.js jquery.md
  "^jquery-ui\\.min\\.js$" javascript/jquery-ui/jquery-ui.min.js jqueryUI.md
  "^jquery-ui\\.min\\.css$" javascript/jquery-ui/themes/base/jquery-ui.min.css jqueryUI.md)
set(_tavlin_linked 0)
foreach(_file IN LISTS _tavlin_api_files)
  cmake_path(GET _file FILENAME _name)
  set(_triples ${_tavlin_jquery})
  while(_triples)
    list(POP_FRONT _triples _pattern _target _notice)
    if(_name MATCHES "${_pattern}")
      string(REGEX REPLACE "/share/doc/tavlin/api/.*" "/share" _share "${_file}")
      cmake_path(GET _file PARENT_PATH _folder)
      cmake_path(RELATIVE_PATH _share BASE_DIRECTORY "${_folder}" OUTPUT_VARIABLE _up)
      file(REMOVE "${_file}" "${_share}/doc/tavlin/api/legal/${_notice}")
      file(CREATE_LINK "${_up}/${_target}" "${_file}" SYMBOLIC)
      math(EXPR _tavlin_linked "${_tavlin_linked} + 1")
    endif()
  endwhile()
endforeach()
if(NOT _tavlin_linked)
  message(WARNING "javadoc wrote no jQuery files: Recommends names libjs-jquery and libjs-jquery-ui for nothing")
endif()
