include(${CMAKE_CURRENT_LIST_DIR}/DorvUnitySolo.cmake)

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
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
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

# dorv_add_test_executable(<name> DIR <tests/subdir> LIBS ...): one GoogleTest executable made of
# every *.cpp below DIR, registered test by test with CTest.
function(dorv_add_test_executable name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  add_executable(${name} ${sources})
  # The area libraries come first: GoogleTest's own undefined symbols must be resolved by the C++
  # runtime at the end of the line, never by pulling a late object out of an area library.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} dorv_test_support)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_test.h)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
