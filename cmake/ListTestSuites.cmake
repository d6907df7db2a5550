# Writes one ctest entry per test suite of a GoogleTest program, named "<suite>.*" and running
# that suite's cases in one process. Run after each link of the program:
#   cmake -D EXECUTABLE=<program> -D OUTPUT=<file> -D WORKING_DIR=<dir> -D OUTPUT_DIR=<dir>
#         -D LABEL=<label> -P ListTestSuites.cmake
# A new process per case was most of the test run's time (a sanitized program takes a good part of
# a second to start and to check for leaks at its end); the suite keeps names that -R can select.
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

# A suite is a line that does not start with a space and ends its name with a dot; parameterised
# suites carry a prefix and an index ("Prefix/Suite/0."). Cases are indented, and their parameter
# comments may hold any character, so only suite lines are read.
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_/]*\\." suites "\n${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS suites)
  string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${line}")
  set(name "${suite}.*")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " ENVIRONMENT [==[KV_TEST_OUTPUT=${OUTPUT_DIR}]==] LABELS [==[${LABEL}]==])\n")
  if(suite MATCHES "^DISABLED_")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")
