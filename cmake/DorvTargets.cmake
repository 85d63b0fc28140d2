include(${CMAKE_CURRENT_LIST_DIR}/DorvUnitySolo.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DorvTestBatches.cmake)

# One precompiled header for all the project's libraries, and one for all the test executables.
# Each is compiled once, by a target of its own that only holds it, and reused by every other
# target: compiling cmake/pch.h for each of fifty libraries cost more than a quarter of the clean
# build's time on 2 cores. A reused header must be compiled with the same code-generation flags as
# its users; GCC checks that (-Winvalid-pch, an error under DORV_WERROR) rather than quietly
# parsing the headers again.
function(_dorv_pch_owner name header)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${header})
endfunction()

# The test executables compile their own sources at this optimisation level (the libraries they
# test keep the build type's): -Og takes about a third less time than -O2 on the large screen tests
# and still runs the flow analysis behind -Wmaybe-uninitialized. Empty: the build type's level.
set(DORV_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation flag of the test executables' own sources")

# dorv_add_library(<name> AREA <platform|core|features|l10n> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
#
# Declares one static library of an area. Every library of an area is remembered in the global
# property DORV_LIBS_<area>, so that the shared library `app` and the area's test executable link
# all of them without a central list that every change has to edit.
function(dorv_add_library name)
  cmake_parse_arguments(ARG "" "AREA" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  _dorv_pch_owner(dorv_pch ${PROJECT_SOURCE_DIR}/cmake/pch.h Qt6::Core)
  target_precompile_headers(${name} REUSE_FROM dorv_pch)
  if(DORV_UNITY_BATCH_SIZE GREATER 0)
    # File-local names (anonymous namespaces, static functions) must be unique within a library.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DORV_UNITY_BATCH_SIZE})
    # In a batch every source but the first counts as a header to GCC, which then warns about each
    # file-local type that a class of that source uses; the warning means something for real
    # headers only, and the test executables (not batched) still give it for those.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    foreach(source ${ARG_SOURCES})
      get_filename_component(absolute ${source} ABSOLUTE)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
      if(relative IN_LIST DORV_UNITY_SOLO_SOURCES)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY DORV_LIBS_${ARG_AREA} ${name})
endfunction()

# The libraries of the given areas, in the order they were declared.
function(dorv_libs_of out)
  set(result)
  foreach(area ${ARGN})
    get_property(libs GLOBAL PROPERTY DORV_LIBS_${area})
    list(APPEND result ${libs})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Gives a test target (and the owner of the tests' precompiled header) DORV_TEST_OPTIMIZATION.
function(dorv_test_optimization name)
  if(DORV_TEST_OPTIMIZATION AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE ${DORV_TEST_OPTIMIZATION})
  endif()
endfunction()

# The tests' precompiled header (cmake/pch_test.h) is compiled with what every test executable
# links: the Qt modules' definitions decide what Qt Test's headers declare (QT_NETWORK_LIB, ...).
function(_dorv_test_pch_owner)
  if(TARGET dorv_test_pch)
    return()
  endif()
  dorv_libs_of(libs platform l10n)
  list(APPEND libs dorv_test_support)
  _dorv_pch_owner(dorv_test_pch ${PROJECT_SOURCE_DIR}/cmake/pch_test.h ${libs})
  dorv_test_optimization(dorv_test_pch)
endfunction()

# Compiles the test sources in the batches of cmake/DorvTestBatches.cmake (scripts/test-batches
# chose files whose namespace-scope names do not meet); a source in no batch compiles on its own.
# Batches follow the libraries' switch: DORV_UNITY_BATCH_SIZE 0 compiles every source on its own.
function(_dorv_test_batches name sources)
  if(NOT DORV_UNITY_BATCH_SIZE GREATER 0)
    return()
  endif()
  set(batched 0)
  foreach(entry ${DORV_TEST_BATCHES})
    string(REGEX MATCH "^[^=]+" group "${entry}")
    string(REGEX REPLACE "^[^=]+=" "" files "${entry}")
    string(REPLACE "|" ";" files "${files}")
    foreach(file ${files})
      set(absolute ${PROJECT_SOURCE_DIR}/${file})
      if(absolute IN_LIST sources)
        set_source_files_properties(${absolute} PROPERTIES UNITY_GROUP ${group})
        set(batched 1)
      endif()
    endforeach()
  endforeach()
  if(batched)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# dorv_add_test_executable(<name> DIR <tests/subdir> LIBS ...): one GoogleTest executable made of
# every *.cpp below DIR, registered test by test with CTest.
function(dorv_add_test_executable name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  add_executable(${name} ${sources})
  # The area libraries come first: GoogleTest's own undefined symbols must be resolved by the C++
  # runtime at the end of the line, never by pulling a late object out of an area library.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} dorv_test_support)
  _dorv_test_pch_owner()
  target_precompile_headers(${name} REUSE_FROM dorv_test_pch)
  dorv_test_optimization(${name})
  _dorv_test_batches(${name} "${sources}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
