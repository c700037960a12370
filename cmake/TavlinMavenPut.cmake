# SPDX-License-Identifier: Apache-2.0
# Script mode: puts FROM into a Maven repository as TO, with the .sha1 and .md5 files that Maven
# and Gradle check each download against, so that neither warns about a missing checksum.
#   cmake -DFROM=<file> -DTO=<repository path> -P TavlinMavenPut.cmake
foreach(_var FROM TO)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "TavlinMavenPut.cmake needs -D${_var}=...")
  endif()
endforeach()
cmake_path(GET TO PARENT_PATH _folder)
file(MAKE_DIRECTORY "${_folder}")
file(COPY_FILE "${FROM}" "${TO}")
foreach(_algorithm SHA1 MD5)
  file(${_algorithm} "${TO}" _sum)
  string(TOLOWER "${_algorithm}" _extension)
  file(WRITE "${TO}.${_extension}" "${_sum}")
endforeach()
