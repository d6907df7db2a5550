# cmake -D SOURCE_DIR=<repository> -P CheckTableOwners.cmake
# A database table has one owner in core: SQL that names it (read or written) appears only in the
# owner's folder; every other module goes through the owner's functions. Lists each offending line
# and fails if any.
cmake_minimum_required(VERSION 3.25)
# <table>:<folder that owns it>
set(owners "checkup:src/core")

set(faults "")
foreach(owner ${owners})
  string(REPLACE ":" ";" parts ${owner})
  list(GET parts 0 table)
  list(GET parts 1 folder)
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
  set(pattern "(FROM|INTO|UPDATE|JOIN|TABLE)[ \t]+${table}([^A-Za-z0-9_]|$)")
  foreach(file ${files})
    file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
    if(where MATCHES "^${folder}/")
      continue()
    endif()
    file(STRINGS ${file} lines REGEX "${pattern}")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      list(APPEND faults "${where}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "SQL on a table outside its owner:\n${text}")
endif()
message(STATUS "Every table is read and written by its owner only")
