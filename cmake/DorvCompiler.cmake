# Compiler flags, warnings and the compiler cache for every target of the project.

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(DORV_WERROR)
  add_compile_options(-Werror)
endif()

find_program(DORV_CCACHE ccache)
if(DORV_CCACHE)
  # Precompiled headers need these sloppiness settings to be cacheable.
  set(_launcher ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" ${DORV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Keep the debug info small: it dominates link time and disk use of the test executables.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  add_compile_options(-g1)
endif()
