# cmake -D SOURCE_DIR=<repository> -P CheckFileModule.cmake
# Files and folders are opened, made, renamed and removed by the file module alone
# (platform/os: Sandbox, OpenFolder, FilePlace), which opens each beneath the data folder's own
# descriptor without following a link: no other source of src/ or platform/ opens, creates,
# renames or removes a path itself. A file outside the data folder (the bundle, /proc, a file named
# on the command line) is read through the module too. SQLite opens its own database files, which
# is not code of ours. Lists each offence and fails if any.
cmake_minimum_required(VERSION 3.25)

set(module
  platform/os/Sandbox.h platform/os/Sandbox.cpp platform/os/OpenFolder.h platform/os/OpenFolder.cpp
  platform/os/FilePlace.h platform/os/FilePlace.cpp platform/os/FileDescriptor.h)

# What may not come before a call of the system's own function: a letter (another name), a
# member's dot or arrow, or a scope (a function of our own by that name, as os::file::rename).
set(free "(^|[^A-Za-z0-9_.>:])")
# The names that no function of ours has are caught unqualified as well; open, link and the like
# only as the system's (::open, std::fopen), since classes of ours have members of those names.
set(calls
  "${free}(::|std::)open(at2?)?\\("
  "${free}(::|std::)?creat\\("
  "${free}(::|std::)?mkdir(at)?\\("
  "${free}(::|std::)?rename(at2?)?\\("
  "${free}(::|std::)?unlink(at)?\\("
  "${free}(::|std::)(link|symlink|mkfifo|mknod|truncate|chmod|chown)(at)?\\("
  "${free}(::|std::)?(mkstemp|mkdtemp|tmpfile|opendir)\\("
  "${free}::remove\\("
  # The C library's remove names one path; the algorithm of that name takes a range.
  "std::remove\\([^,`]*\\)[ ]*`"
  "f(re)?open\\("
  "fstream"
  "(filesystem|fs)::(remove|rename|create_director|create_hard_link|create_symlink|copy|resize_file|permissions)")
# Any of them at a glance (the library's expressions hold only a few groups).
set(any_call "::open|creat\\(|mkdir|rename|unlink|::link|::symlink|mkfifo|mknod|::truncate|chmod|chown|mkstemp|mkdtemp|tmpfile|opendir|remove\\(|fopen|fstream|fs::|filesystem::")

file(GLOB_RECURSE files
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp)
list(SORT files)
set(faults "")
foreach(file ${files})
  file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
  if(where IN_LIST module)
    continue()
  endif()
  file(READ ${file} content)
  # A quick look first, which most sources fail.
  if(NOT content MATCHES "${any_call}")
    continue()
  endif()
  # One list element a line: separators (kept as a backquote) and brackets made harmless.
  string(REPLACE ";" "`" content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Comments say what the code does, they do not do it.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    foreach(call ${calls})
      if(code MATCHES "${call}")
        string(REPLACE "`" "" line "${line}")
        string(STRIP "${line}" line)
        list(APPEND faults "${where}:${number}: ${line}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR
    "Paths opened, made, renamed or removed outside the file module (os::file, os::OpenFolder):\n"
    "${text}")
endif()
message(STATUS "Every file and folder is opened, made, renamed and removed by the file module")
