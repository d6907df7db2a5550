# One static library per platform module, one object library per app subsystem, one test program
# per test folder: a folder's own CMakeLists.txt is a single call to one of these.

# GCC 12 reports false -Wrestrict and -Wmaybe-uninitialized positives inside the standard library
# (std::string, std::regex) once optimising; clang knows neither flag.
set(KV_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KV_WARNINGS -Wno-restrict -Wno-maybe-uninitialized)
endif()

# kv_module(<name> [PLATFORM] [DEPS <targets>...] [LIBS <libs>...] [EXCLUDE <files>...])
# Builds every .cpp under the calling folder (but the excluded ones) into static library kv_<name>.
# A PLATFORM module sees only platform/ headers, so the platform cannot reach into the app.
function(kv_module name)
  cmake_parse_arguments(ARG "PLATFORM" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  set(include_dirs ${PROJECT_SOURCE_DIR}/platform)
  if(NOT ARG_PLATFORM)
    list(APPEND include_dirs ${PROJECT_SOURCE_DIR}/src)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A module whose folder has only headers so far.
    add_library(kv_${name} INTERFACE)
    target_include_directories(kv_${name} INTERFACE ${include_dirs})
    target_link_libraries(kv_${name} INTERFACE ${ARG_DEPS} ${ARG_LIBS})
    return()
  endif()
  add_library(kv_${name} STATIC ${sources})
  target_include_directories(kv_${name} PUBLIC ${include_dirs})
  target_compile_options(kv_${name} PRIVATE ${KV_WARNINGS})
  target_compile_definitions(kv_${name} PRIVATE KV_RESOURCE_DIR="${KV_RESOURCE_DIR}")
  target_link_libraries(kv_${name} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
endfunction()

# kv_test(<name> [APP] LIBS <targets>...)
# Builds every *_test.cpp under the calling folder into test program test_<name>. With APP, each
# test's environment also holds the application's shared objects.
function(kv_test name)
  cmake_parse_arguments(ARG "APP" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${KV_WARNINGS})
  # Tests that read the sources find them here (__FILE__ may be relative under a compiler cache).
  target_compile_definitions(test_${name} PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_APP)
    set(app_environment kv_test_app)
  else()
    set(app_environment kv_test_noapp)
  endif()
  target_link_libraries(test_${name} PRIVATE kv_testsupport ${app_environment} ${ARG_LIBS} GTest::gmock_main)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KV_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endfunction()
