# One static library per platform module, one object library per app subsystem, one test program
# per test folder: a folder's own CMakeLists.txt is a single call to one of these.

# GCC 12 reports false -Wrestrict, -Wmaybe-uninitialized, -Wstringop-overflow and -Warray-bounds
# positives inside the standard library (std::string, std::regex) once optimising at -O3; the
# sanitizer build checks bounds for real.
set(KV_WARNINGS -Wall -Wextra -Werror
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow> $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds>)

# Build time. Most of a unit's time goes to the outside headers (nlohmann-json, GoogleTest) and to
# compiling their inline code again in every unit. A precompiled header parses them once per build;
# unity builds compile a target's sources in batches, so shared inline code is made once per batch.
# Sources of one target therefore must not give one file-scope name (anonymous namespace, static,
# constant, type) two meanings: within a batch a second definition fails to compile, and a second
# overload of a helper would be chosen silently, so give file-local helpers names of their own. A
# source that cannot can be listed after SEPARATE in its folder's kv_module / kv_test call and is
# then compiled on its own. Both can be turned off (-DKV_PCH=OFF -DKV_UNITY_BUILD=OFF), for example
# to check that every file includes what it uses.
option(KV_PCH "Precompile the outside headers most units use" ON)
option(KV_UNITY_BUILD "Compile each target's sources in batches" ON)
# Each batch compiles the inline code its sources share once more: one batch of 32 rather than two
# took a quarter less time. A batch of 32 needs 1-2 GB to compile; a smaller size (or OFF) makes
# rebuilding after a one-file change quicker.
set(KV_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch")

set(KV_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <deque> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <unordered_map> <utility> <variant> <vector> <nlohmann/json.hpp>)
set(KV_TEST_PCH_HEADERS ${KV_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# Test programs' own sources are mostly assertions, whose inline expansion made up half of an
# optimised build; the sanitizer presets compile them (and the test support library, which shares
# their precompiled header) with -O0 through KV_TEST_CXX_FLAGS. The code under test keeps its level.
# The asan preset also leaves out their line tables (a quarter of their compile time): a failed
# expectation names its own file and line, and a sanitizer report still names the test's functions
# and gives the lines of the code under test. It checks their pointers for alignment and null only
# as AddressSanitizer does (a null access is a crash it reports): those checks on every member
# access were a sixth of their compile time. Everything else of UBSan stays on.
set(KV_TEST_CXX_FLAGS "" CACHE STRING "Options added after the others for test programs' sources")
separate_arguments(KV_TEST_COMPILE_OPTIONS UNIX_COMMAND "${KV_TEST_CXX_FLAGS}")
# ctest runs each test suite of a program in one process (an entry "<suite>.*"); a process per case
# spent most of the run starting sanitized programs. The tsan preset keeps an entry per case.
option(KV_CTEST_PER_CASE "One ctest entry per test case instead of one per test suite" OFF)

# Options of every unit that shares a precompiled header. Pango's flags bring -pthread (which defines
# _REENTRANT) to the modules above gfx; a header precompiled without it is refused there, so every
# unit gets it.
set(KV_COMPILE_OPTIONS ${KV_WARNINGS} -pthread)
if(KV_PCH)
  # A precompiled header whose options do not match is otherwise skipped without a word.
  list(APPEND KV_COMPILE_OPTIONS -Winvalid-pch)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # With -g and optimisation, GCC spends a sixth of a test unit tracking where each variable lives at
  # each instruction. Sanitizer reports need only files and lines, which stay exact.
  list(APPEND KV_COMPILE_OPTIONS -fno-var-tracking-assignments)
endif()
if(KV_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC only spares a type of a source's anonymous namespace when that source is the main file,
  # which in a batch it no longer is.
  list(APPEND KV_COMPILE_OPTIONS -Wno-subobject-linkage)
endif()

# kv_common_settings(<target>): the options and batching every library and test program shares.
function(kv_common_settings target)
  target_compile_options(${target} PRIVATE ${KV_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${KV_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH_SIZE})
endfunction()

# kv_test_settings(<target>): those of a test program's own sources.
function(kv_test_settings target)
  kv_common_settings(${target})
  target_compile_options(${target} PRIVATE ${KV_TEST_COMPILE_OPTIONS})
endfunction()

# A precompiled header is made once, in a holder target of its own, and reused by every library
# (kv_pch_lib), every OPTIMIZE module of the sanitizer build (kv_pch_opt, made at -O2) or every
# test program (kv_pch_test). GCC and clang accept a reused header only when the options and
# definitions that shape it match, so the holder has those of its users. Made on first use, once
# KV_RESOURCE_DIR is known.
# With clang the header also carries the code of the inline functions it holds (-fpch-codegen):
# compiled once into <holder>_code, which every user links, rather than again in every unit that
# calls them. That is a sixth of a test unit's time. Not for kv_pch_opt: an OPTIMIZE unit keeps its
# own copies, to inline them.
if(KV_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KV_PCH_CODEGEN ON)
else()
  set(KV_PCH_CODEGEN OFF)
endif()
function(kv_pch_holder holder)
  if(TARGET ${holder})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${holder}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds a precompiled header.\n")
  add_library(${holder} OBJECT ${source})
  # Those that change the code, beyond the build's own.
  set(options -pthread)
  if(holder STREQUAL "kv_pch_test")
    list(APPEND options ${KV_TEST_COMPILE_OPTIONS})
  elseif(holder STREQUAL "kv_pch_opt")
    list(APPEND options -O2)
  endif()
  target_compile_options(${holder} PRIVATE ${KV_COMPILE_OPTIONS} ${options})
  target_compile_definitions(${holder} PRIVATE KV_RESOURCE_DIR="${KV_RESOURCE_DIR}")
  if(holder STREQUAL "kv_pch_test")
    target_compile_definitions(${holder} PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_libraries(${holder} PRIVATE nlohmann_json::nlohmann_json GTest::gmock)
    target_precompile_headers(${holder} PRIVATE ${KV_TEST_PCH_HEADERS})
  else()
    target_link_libraries(${holder} PRIVATE nlohmann_json::nlohmann_json)
    target_precompile_headers(${holder} PRIVATE ${KV_PCH_HEADERS})
  endif()
  if(KV_PCH_CODEGEN AND NOT holder STREQUAL "kv_pch_opt")
    target_compile_options(${holder} PRIVATE -fpch-codegen)
    # The code is compiled from the header with the options of the units that use it. The header's
    # path is where CMake's precompile step writes it (3.16 and later).
    set(pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${holder}.dir/cmake_pch.hxx.pch)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${holder}.dir/${holder}_code.o)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    get_directory_property(directory_options COMPILE_OPTIONS)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${directory_options} ${options}
              -ffunction-sections -fdata-sections -c ${pch} -o ${object}
      DEPENDS ${holder} ${pch}
      COMMENT "Compiling the inline code of ${holder}'s precompiled header" VERBATIM)
    add_library(${holder}_code STATIC ${object})
    set_target_properties(${holder}_code PROPERTIES LINKER_LANGUAGE CXX)
    # It holds every inline function of the headers, some of which call into the standard library's
    # own unexported code or into GoogleMock, which not every program links; the programs drop
    # what no one calls.
    target_link_options(${holder}_code INTERFACE -Wl,--gc-sections)
  endif()
endfunction()

# kv_use_pch(<target> <holder>): <target> reuses the precompiled header of kv_pch_lib, kv_pch_opt
# or kv_pch_test.
function(kv_use_pch target holder)
  if(KV_PCH)
    kv_pch_holder(${holder})
    target_precompile_headers(${target} REUSE_FROM ${holder})
    if(TARGET ${holder}_code)
      target_link_libraries(${target} PRIVATE ${holder}_code)
    endif()
  endif()
endfunction()

# kv_separate(<files>...): these sources of the calling folder stay out of unity batches.
function(kv_separate)
  if(ARGN)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# kv_include_root(<target> <out-var>): a folder of the build tree, of <target>'s own, holding one
# entry named after the calling folder that links to it; <out-var> is set to that folder. Given to
# the target as its PUBLIC (or INTERFACE) include directory, "<folder>/<file>.h" finds the calling
# folder's headers for the target and its dependents only.
function(kv_include_root target out)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# kv_module(<name> [PLATFORM] [OPTIMIZE] [ENVIRONMENT <class>] [DEPS <targets>...] [LIBS <libs>...]
#           [EXCLUDE <files>...] [SEPARATE <files>...])
# Builds every .cpp under the calling folder (but the excluded ones) into static library kv_<name>.
# A module's headers are named "<folder>/<file>.h" ("os/Clock.h", "flows/CheckFlowHooks.h") and
# are found through its include root (kv_include_root), which only the module and those that link
# it see: an include of a module that is not among its DEPS fails to compile. PLATFORM marks a
# module of platform/; it may link only other platform modules, so the platform cannot reach into
# the app.
# An app subsystem that owns shared objects names its fragment of the application environment,
# class <class> in "<folder>/<class>.h": the app's environment and the environment of every test
# program that links the subsystem hold it.
# The sanitizer preset compiles at -O0, which halves its compile time; an OPTIMIZE module (signal
# processing the tests run for seconds of simulated sound, the run loop and log every step goes
# through, the views, pixels and the simulated user's looks that every end-to-end run repeats) is
# compiled at -O2 there all the same, with a precompiled header made at that level.
function(kv_module name)
  cmake_parse_arguments(ARG "PLATFORM;OPTIMIZE" "ENVIRONMENT" "DEPS;LIBS;EXCLUDE;SEPARATE" ${ARGN})
  if(ARG_ENVIRONMENT)
    # Modules are made lowest first, so this list is in the order fragments are to be made.
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set_property(GLOBAL APPEND PROPERTY KV_ENVIRONMENT_FRAGMENTS "kv_${name}:${folder}:${ARG_ENVIRONMENT}")
  endif()
  if(ARG_PLATFORM)
    foreach(dep ${ARG_DEPS})
      get_target_property(dep_dir ${dep} KV_MODULE_DIR)
      if(NOT dep_dir MATCHES "^${PROJECT_SOURCE_DIR}/platform/")
        message(FATAL_ERROR "platform module ${name} may not depend on ${dep}")
      endif()
    endforeach()
  endif()
  kv_include_root(kv_${name} include_dirs)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A module whose folder has only headers so far.
    add_library(kv_${name} INTERFACE)
    set_target_properties(kv_${name} PROPERTIES KV_MODULE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    target_include_directories(kv_${name} INTERFACE ${include_dirs})
    target_link_libraries(kv_${name} INTERFACE ${ARG_DEPS} ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY KV_MODULES kv_${name})
    set_target_properties(kv_${name} PROPERTIES KV_MODULE_DEPS "${ARG_DEPS}")
    return()
  endif()
  add_library(kv_${name} STATIC ${sources})
  set_target_properties(kv_${name} PROPERTIES KV_MODULE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    KV_MODULE_DEPS "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY KV_MODULES kv_${name})
  kv_separate(${ARG_SEPARATE})
  target_include_directories(kv_${name} PUBLIC ${include_dirs})
  kv_common_settings(kv_${name})
  target_compile_definitions(kv_${name} PRIVATE KV_RESOURCE_DIR="${KV_RESOURCE_DIR}")
  # A module sees the headers of the modules it declares, not those they use in turn: each module
  # names every module it includes. Outside libraries stay public, as modules' headers name them.
  target_link_libraries(kv_${name} PRIVATE ${ARG_DEPS} PUBLIC ${ARG_LIBS})
  if(ARG_OPTIMIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(kv_${name} PRIVATE -O2)
    kv_use_pch(kv_${name} kv_pch_opt)
  else()
    kv_use_pch(kv_${name} kv_pch_lib)
  endif()
endfunction()

# kv_sees_linked_headers(<target>): a program or library that is not a module (test programs, the
# executable, benchmarks, tools) may include the headers of every module it links, directly or not.
# Resolved once the whole project has been read.
function(kv_sees_linked_headers target)
  set_property(GLOBAL APPEND PROPERTY KV_HEADER_CONSUMERS ${target})
endfunction()

# kv_finish_modules(): run once the whole project has been read. Gives each kv_sees_linked_headers
# target its include roots and writes the module table that cmake/CheckIncludes.cmake checks: per
# module its folder, the folders it may include and its rank (modules are made lowest first, so a
# module may declare only modules made before it).
function(kv_finish_modules)
  get_property(consumers GLOBAL PROPERTY KV_HEADER_CONSUMERS)
  foreach(target ${consumers})
    kv_linked_modules(linked ${target})
    foreach(module ${linked})
      get_target_property(dir ${module} KV_MODULE_DIR)
      if(dir)
        get_target_property(roots ${module} INTERFACE_INCLUDE_DIRECTORIES)
        target_include_directories(${target} PRIVATE ${roots})
      endif()
    endforeach()
  endforeach()
  get_property(modules GLOBAL PROPERTY KV_MODULES)
  set(table "")
  foreach(module ${modules})
    get_target_property(dir ${module} KV_MODULE_DIR)
    get_target_property(deps ${module} KV_MODULE_DEPS)
    set(allowed "")
    set(ranked "")
    while(deps)
      list(POP_FRONT deps dep)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(dep_dir ${dep} KV_MODULE_DIR)
      if(dep_dir)
        list(APPEND ranked ${dep})
      else()
        # A group of modules (kv_platform, kv_app): the modules it joins.
        get_target_property(members ${dep} INTERFACE_LINK_LIBRARIES)
        if(members)
          list(APPEND deps ${members})
        endif()
      endif()
    endwhile()
    list(REMOVE_DUPLICATES ranked)
    list(FIND modules ${module} rank)
    foreach(dep ${ranked})
      list(FIND modules ${dep} dep_rank)
      if(NOT dep_rank LESS rank)
        message(FATAL_ERROR "${module} declares ${dep}, which is not below it")
      endif()
      # A module kept for a few users (the Tester: the simulated person and the command line).
      get_target_property(reserved ${dep} KV_RESERVED_FOR)
      if(reserved AND NOT module IN_LIST reserved)
        list(JOIN reserved " and " users)
        message(FATAL_ERROR "${module} declares ${dep}, which only ${users} may use")
      endif()
      get_target_property(dep_dir ${dep} KV_MODULE_DIR)
      get_filename_component(folder ${dep_dir} NAME)
      list(APPEND allowed ${folder})
    endforeach()
    list(JOIN allowed "," allowed)
    string(APPEND table "${module}|${dir}|${allowed}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/kv_modules.txt "${table}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kv_finish_modules)

# kv_linked_modules(<out-var> <targets>...): the targets reached from <targets> through their
# link libraries, <targets> included.
function(kv_linked_modules out)
  set(seen)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# kv_write_app_environment(<source> <targets>...): writes to <source> the definition of
# kvtest::makeAppEnvironment for a test program linking <targets>: an environment holding the
# fragments of the app subsystems they reach, lowest first. Called once the whole project has been
# read, so that targets made after test/ (the fuzz targets' library) are known.
function(kv_write_app_environment source)
  kv_linked_modules(linked ${ARGN})
  get_property(fragments GLOBAL PROPERTY KV_ENVIRONMENT_FRAGMENTS)
  set(includes "")
  set(members "")
  foreach(fragment ${fragments})
    string(REPLACE ":" ";" parts ${fragment})
    list(GET parts 0 target)
    list(GET parts 1 folder)
    list(GET parts 2 class)
    if(target IN_LIST linked)
      string(APPEND includes "#include \"${folder}/${class}.h\"\n")
      string(APPEND members "    ${class} ${folder};\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [=[
// Written by kv_test: the application environment of this test program, made of the fragments of
// the app subsystems it links, lowest first.
#include "TestEnvironment.h"
#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "ui/Window.h"
@includes@
namespace kvtest {

namespace {
struct LinkedAppEnvironment {
@members@
    LinkedAppEnvironment() = default;
    LinkedAppEnvironment(const LinkedAppEnvironment&) = delete;
    LinkedAppEnvironment& operator=(const LinkedAppEnvironment&) = delete;
    ~LinkedAppEnvironment() {
        // As the app's environment ends: the screens leave their windows, and pending work lets
        // go, before what they may reach.
        ui::Window::emptyAll();
        if (os::EnvironmentSlot<os::RunLoop>::exists()) os::RunLoop::main().reset();
    }
};
}  // namespace

std::shared_ptr<void> makeAppEnvironment() {
    return std::make_shared<LinkedAppEnvironment>();
}

}  // namespace kvtest
]=])
endfunction()

# Consecutive suites of a program that share one ctest entry (cmake/ListTestSuites.cmake).
set(KV_CTEST_SUITES_PER_ENTRY 4 CACHE STRING "Test suites per ctest entry")

# kv_test(<name> [APP] [HEAVY] LIBS <targets>... [SEPARATE <files>...] [SPLIT <suites>...])
# Builds every *_test.cpp under the calling folder into test program test_<name>. With APP, each
# test's environment also holds the shared objects of the app subsystems the program links (their
# environment fragments, kv_module ENVIRONMENT). Each case of a suite named in SPLIT is a ctest
# entry of its own (cmake/ListTestSuites.cmake). HEAVY: every suite takes long enough to be an
# entry of its own, and ctest starts these entries first, so that none of them is left to run
# alone at the end; on a busy machine they may take three times the preset's limit.
function(kv_test name)
  cmake_parse_arguments(ARG "APP;HEAVY" "" "LIBS;SEPARATE;SPLIT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  kv_separate(${ARG_SEPARATE})
  kv_test_settings(test_${name})
  # Tests that read the sources find them here (__FILE__ may be relative under a compiler cache).
  target_compile_definitions(test_${name} PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_APP)
    set(app_environment ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_app_environment.cpp)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL
      kv_write_app_environment [[${app_environment}]] ${ARG_LIBS})")
    target_sources(test_${name} PRIVATE ${app_environment})
    set_source_files_properties(${app_environment} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  else()
    target_link_libraries(test_${name} PRIVATE kv_test_noapp)
  endif()
  target_link_libraries(test_${name} PRIVATE kv_testsupport ${ARG_LIBS} GTest::gmock_main)
  kv_sees_linked_headers(test_${name})
  kv_use_pch(test_${name} kv_pch_test)
  if(KV_CTEST_PER_CASE)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KV_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output" LABELS test_${name})
  else()
    if(ARG_HEAVY)
      kv_add_test_suites(test_${name} BATCH 1 COST 1000 TIMEOUT 900 SPLIT ${ARG_SPLIT})
    else()
      kv_add_test_suites(test_${name} BATCH ${KV_CTEST_SUITES_PER_ENTRY} SPLIT ${ARG_SPLIT})
    endif()
  endif()
endfunction()

# kv_add_test_suites(<program> [BATCH <n>] [COST <n>] [TIMEOUT <s>] [SPLIT <suite>...]): after
# each link, lists the program's test suites as ctest entries (cmake/ListTestSuites.cmake); until
# the first link, ctest shows <program>_NOT_BUILT.
function(kv_add_test_suites target)
  cmake_parse_arguments(ARG "" "BATCH;COST;TIMEOUT" "SPLIT" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  list(JOIN ARG_SPLIT "," split)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${base}_suites.cmake
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D OUTPUT=${base}_suites.cmake
      -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output
      -D LABEL=${target} -D SPLIT=${split} -D BATCH=${ARG_BATCH} -D COST=${ARG_COST}
      -D TIMEOUT=${ARG_TIMEOUT}
      -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
    VERBATIM)
  file(WRITE ${base}_include.cmake
    "if(EXISTS \"${base}_suites.cmake\")\n"
    "  include(\"${base}_suites.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
