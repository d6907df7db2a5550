# cmake -D SOURCE_DIR=<repository> [-D OWNERS=<table>:<folder>;...] -P CheckTableOwners.cmake
# A database table has one owner in core: SQL that names it (read or written) appears only in the
# owner's folder; every other module goes through the owner's functions. Every table that the
# schema (resources/db/*.sql) creates must have an owner here, and every owner a table there.
# Keywords and names match in any case, and a statement split over adjacent string literals on
# several lines is read as one line. Lists each offence and fails if any.
cmake_minimum_required(VERSION 3.25)
# <table>:<folder that owns it>. The settings object (CustomSetting) owns the test catalogue and
# the key rows; the database helper (DBHelper) the recorders' tables and the carrier list.
if(NOT DEFINED OWNERS)
  set(OWNERS
    checkup:src/core app_config:src/core phone_info:src/core mach_spec:src/core
    network_usage:src/core push_history:src/core charge_history:src/core charge_usage:src/core
    carrier_info:src/core)
endif()

# `text` as a pattern that matches its letters in either case.
function(kv_any_case out text)
  set(pattern "")
  string(LENGTH "${text}" length)
  if(length GREATER 0)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
      string(SUBSTRING "${text}" ${i} 1 c)
      string(TOUPPER "${c}" upper)
      string(TOLOWER "${c}" lower)
      if(upper STREQUAL lower)
        string(APPEND pattern "${c}")
      else()
        string(APPEND pattern "[${upper}${lower}]")
      endif()
    endforeach()
  endif()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

set(faults "")

# The tables the schema creates.
file(GLOB schemas ${SOURCE_DIR}/resources/db/*.sql)
kv_any_case(create "CREATE")
kv_any_case(table_word "TABLE")
kv_any_case(if_not_exists "IF NOT EXISTS")
set(created "")
foreach(schema ${schemas})
  file(STRINGS ${schema} lines REGEX "^[ \t]*${create}[ \t]+${table_word}[ \t]")
  foreach(line ${lines})
    string(REGEX REPLACE
      "^[ \t]*${create}[ \t]+${table_word}[ \t]+(${if_not_exists}[ \t]+)?\"?([A-Za-z0-9_]+).*$"
      "\\2" name "${line}")
    string(TOLOWER "${name}" name)
    list(APPEND created ${name})
  endforeach()
endforeach()

set(owned "")
foreach(owner ${OWNERS})
  string(REPLACE ":" ";" parts ${owner})
  list(GET parts 0 table)
  string(TOLOWER "${table}" table)
  list(APPEND owned ${table})
  if(NOT table IN_LIST created)
    list(APPEND faults "${table}: has an owner but no table in resources/db")
  endif()
endforeach()
foreach(table ${created})
  if(NOT table IN_LIST owned)
    list(APPEND faults "${table}: a table of resources/db without an owner in CheckTableOwners.cmake")
  endif()
endforeach()

# Each source once: adjacent string literals joined, list separators made harmless.
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
set(keywords "")
foreach(word FROM INTO UPDATE JOIN TABLE)
  kv_any_case(word_pattern ${word})
  list(APPEND keywords ${word_pattern})
endforeach()
list(JOIN keywords "|" keywords)
set(texts "")
foreach(file ${files})
  file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
  file(READ ${file} content)
  string(REPLACE ";" "," content "${content}")
  string(REGEX REPLACE "\"[ \t\r]*\n[ \t]*\"" "" content "${content}")
  list(APPEND texts "${where}")
  set(text_${where} "${content}")
endforeach()

foreach(owner ${OWNERS})
  string(REPLACE ":" ";" parts ${owner})
  list(GET parts 0 table)
  list(GET parts 1 folder)
  kv_any_case(name ${table})
  set(pattern "[^\n]*(${keywords})[ \t]+${name}([^A-Za-z0-9_][^\n]*)?")
  foreach(where ${texts})
    if(where MATCHES "^${folder}/")
      continue()
    endif()
    # The name alone first: a quick search that most sources fail.
    if(NOT text_${where} MATCHES "${name}")
      continue()
    endif()
    string(REGEX MATCHALL "${pattern}" lines "${text_${where}}")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      list(APPEND faults "${where}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Tables read or written outside their owner:\n${text}")
endif()
message(STATUS "Every table has an owner and is read and written by it only")
