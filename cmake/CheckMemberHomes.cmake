# cmake -D MODULES=<build>/kv_modules.txt -P CheckMemberHomes.cmake
# A class's members are defined in the module that declares the class. A source that defines a
# member of a class which only another module declares hides a dependency the includes do not
# show: the declaring module's callers link code that module's own tests never link. A class is
# declared where a header or source of the module opens its body ("class Name {" or
# "struct Name : Base"); a member is defined by a line that starts, outside any expression, with
# the definition's return type and "Name::member(". Lists every offending line and fails if any.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${MODULES} rows)

set(identifier "[A-Za-z_][A-Za-z0-9_]*")
set(opening "^[ \t]*(class|struct)[ \t]+(${identifier})([ \t]+final)?[ \t]*(\\{|:[ \t]|:$)")
# A definition starts a line: types, qualifiers and declarators up to "Name::member(".
set(definition "^[A-Za-z_][A-Za-z0-9_:<>,*& \t]*${identifier}::~?${identifier}[ \t]*\\(")
set(qualified "(${identifier})::(~?${identifier})[ \t]*\\(")

# Which modules declare each class.
set(classes "")
foreach(row ${rows})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 module)
  list(GET fields 1 dir)
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${opening}")
    foreach(line ${lines})
      string(REGEX REPLACE "${opening}.*" "\\2" name "${line}")
      list(APPEND declared_${name} ${module})
      list(APPEND classes ${name})
    endforeach()
  endforeach()
endforeach()

set(faults "")
foreach(row ${rows})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 module)
  list(GET fields 1 dir)
  get_filename_component(own ${dir} NAME)
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${definition}")
    foreach(line ${lines})
      string(REGEX MATCH "${qualified}" found "${line}")
      set(class ${CMAKE_MATCH_1})
      set(member ${CMAKE_MATCH_2})
      if(NOT DEFINED declared_${class} OR module IN_LIST declared_${class})
        continue()
      endif()
      set(owners ${declared_${class}})
      list(REMOVE_DUPLICATES owners)
      list(JOIN owners " and " owners)
      file(RELATIVE_PATH where ${dir} ${file})
      list(APPEND faults "${own}/${where}: defines ${class}::${member}, a member of a class that only ${owners} declares")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Members defined outside the module of their class:\n${text}")
endif()
list(REMOVE_DUPLICATES classes)
list(LENGTH classes checked)
message(STATUS "Members of ${checked} classes are defined in the modules that declare them")
