#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs kestrelvale with the given arguments,
# in the caller's working directory (where its data folder and screenshots go). What it installs
# and builds, and the build's progress, go to standard error; the app's report to standard output.
set -euo pipefail
case "$0" in
  */*) here="$(cd "${0%/*}" && pwd)" ;;
  *) here="$(pwd)" ;;
esac

# --help needs no build: the program's own help text is kept beside its source (a test keeps the
# two the same), so it is printed as it is, with nothing installed or built first.
for argument in "$@"; do
  if [ "$argument" = "--help" ] || [ "$argument" = "-h" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      printf '%s\n' "$line"
    done <"$here/src/app/kestrelvale-help.txt"
    exit 0
  fi
done

say() { printf 'run.sh: %s\n' "$*" >&2; }
(
  cd "$here"
  # One install and build at a time in this folder: two at once would write the same files. A
  # second ./run.sh waits for the first one's build, then finds little or nothing left to do;
  # the lock ends with this subshell, so the apps themselves run side by side.
  mkdir -p build
  # Only a plain file is the lock: opening a pipe there would wait for a reader without a word,
  # and a link would make the file it points at.
  lock=build/.run.sh.lock
  in_the_way() {
    say "$here/$lock is $1, not the build lock (a plain file); remove it and run again"
    exit 1
  }
  if [ -L "$lock" ]; then
    in_the_way "a link (to $(readlink "$lock"))"
  elif [ -d "$lock" ]; then
    in_the_way "a folder"
  elif [ -p "$lock" ]; then
    in_the_way "a pipe (FIFO)"
  elif [ -S "$lock" ]; then
    in_the_way "a socket"
  elif [ -e "$lock" ] && [ ! -f "$lock" ]; then
    in_the_way "a device"
  fi
  exec 9>>"$lock"
  # Swapped between the look and the open: what was opened is not the file at the name.
  if [ -L "$lock" ] || [ ! -f "/proc/$BASHPID/fd/9" ] || ! [ "$lock" -ef "/proc/$BASHPID/fd/9" ]; then
    in_the_way "being replaced while it is opened"
  fi
  if command -v flock >/dev/null && ! flock -n 9; then
    say "another ./run.sh is building in $here/build; waiting for its build to finish"
    flock 9
    say "the other build has finished; going on"
  fi
  # What runs under the lock does not hold it itself (a server a tool leaves behind would).
  ./scripts/deps.sh 9>&-
  # Configured once: the build itself reruns CMake when a CMakeLists.txt or a source folder
  # changes, so only a new build folder or a changed preset needs the configure step.
  build=build/release
  if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ] ||
    [ CMakePresets.json -nt "$build/CMakeCache.txt" ]; then
    say "configuring $build (CMake, once)"
    cmake --preset release >/dev/null 9>&-
  fi
  # No program yet: the build ahead is a first one, which takes long.
  first=""
  [ -x "$build/src/app/kestrelvale" ] || first=first
  # The build's own progress, a step at a time, on standard error (scripts/build-progress.sh).
  cmake --build --preset release --target kestrelvale kv_resources 2>&1 9>&- |
    ./scripts/build-progress.sh "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" $first
)
exec "$here/build/release/src/app/kestrelvale" "$@"
