# Writes the ctest entries of a GoogleTest program: one per test suite, named "<suite>.*" and running
# that suite's cases in one process. Run after each link of the program:
#   cmake -D EXECUTABLE=<program> -D OUTPUT=<file> -D WORKING_DIR=<dir> -D OUTPUT_DIR=<dir>
#         -D LABEL=<label> [-D SPLIT=<suite>,...] [-D BATCH=<n>] [-D COST=<n>]
#         [-D TIMEOUT=<s>] -P ListTestSuites.cmake
# A new process per case was most of the test run's time (a sanitized program takes a good part of
# a second to start and to check for leaks at its end); the suite keeps names that -R can select.
# The suites named in SPLIT take long enough that one process for all their cases would come near
# ctest's time limit on a busy machine: each of their cases is an entry of its own,
# "<suite>.<case>".
# With BATCH above 1, up to that many consecutive suites share one entry and its process, named by
# its filter ("A.*:B.*"): starting and leak-checking a sanitized program costs about a quarter of a
# second of CPU, more than many suites take to run. COST: ctest starts entries of a higher cost
# first. TIMEOUT: the entries' time limit in seconds, in place of the preset's.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

string(REPLACE "," ";" SPLIT "${SPLIT}")
if(NOT BATCH)
  set(BATCH 1)
endif()

function(kv_entry name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " ENVIRONMENT [==[KV_TEST_OUTPUT=${OUTPUT_DIR}]==] LABELS [==[${LABEL}]==])\n")
  if(COST)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST ${COST})\n")
  endif()
  if(TIMEOUT)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
  endif()
  if(filter MATCHES "^DISABLED_" OR filter MATCHES "\\.DISABLED_")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
  set(script "${script}" PARENT_SCOPE)
endfunction()

# A suite is a line that does not start with a space and ends its name with a dot; parameterised
# suites carry a prefix and an index ("Prefix/Suite/0."). Cases are indented; their names end at the
# first space, and what follows (a parameter comment) may hold any character.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
set(suite "")
set(batch "")
function(kv_flush_batch)
  if(batch)
    list(JOIN batch ":" filter)
    kv_entry("${filter}" "${filter}")
    set(script "${script}" PARENT_SCOPE)
    set(batch "" PARENT_SCOPE)
  endif()
endfunction()
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
    if(suite IN_LIST SPLIT)
    elseif(BATCH GREATER 1 AND NOT suite MATCHES "^DISABLED_")
      list(APPEND batch "${suite}.*")
      list(LENGTH batch size)
      if(size GREATER_EQUAL BATCH)
        kv_flush_batch()
      endif()
    else()
      kv_entry("${suite}.*" "${suite}.*")
    endif()
  elseif(suite IN_LIST SPLIT AND line MATCHES "^  ([^ ]+)")
    kv_entry("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
kv_flush_batch()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")
