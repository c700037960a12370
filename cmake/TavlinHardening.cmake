# SPDX-License-Identifier: Apache-2.0
# Warnings for every target of the project's own C++: -Wall -Wextra, errors when asked for.
function(tavlin_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra>
    $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<BOOL:${TAVLIN_WARNINGS_AS_ERRORS}>>:-Werror>)
endfunction()

# Build options shared by every copy of the JNI library: a hidden-by-default ABI where only the
# JNIEXPORT entry point is visible, the usual hardening, and no C++ runtime dependency, since
# nothing of libstdc++ or libgcc_s is used.
function(tavlin_harden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_compile_features(${target} PRIVATE cxx_std_17)
  tavlin_warnings(${target})
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-exceptions -fno-rtti -fstack-protector-strong>)
  # _FORTIFY_SOURCE only takes effect with optimisation, and warns without it.
  target_compile_definitions(${target} PRIVATE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(${target} PRIVATE
    LINKER:--as-needed
    LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack LINKER:-z,text LINKER:--no-undefined)
endfunction()
