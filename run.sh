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
  ./scripts/deps.sh
  # Configured once: the build itself reruns CMake when a CMakeLists.txt or a source folder
  # changes, so only a new build folder or a changed preset needs the configure step.
  build=build/release
  if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ] ||
    [ CMakePresets.json -nt "$build/CMakeCache.txt" ]; then
    say "configuring $build (CMake, once)"
    cmake --preset release >/dev/null
  fi
  # The build's own progress ("[12/114] Building CXX object ..."), on standard error: one line
  # kept up to date on a terminal, a line per step elsewhere. A build with nothing to do is silent.
  jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  cmake --build --preset release --target kestrelvale kv_resources 2>&1 |
    awk -v tty="$([ -t 2 ] && echo 1)" -v jobs="$jobs" '
      /^\[[0-9]+\/[0-9]+\] Re-checking globbed directories/ || /^ninja: no work to do/ { next }
      /^\[[0-9]+\/[0-9]+\]/ && !started {
        started = 1
        print "run.sh: building kestrelvale with " jobs " jobs (CMAKE_BUILD_PARALLEL_LEVEL sets"
        print "run.sh: how many); a first build is about 115 steps, 15 to 20 minutes on three or"
        print "run.sh: four free cores; a later one redoes only what changed"
      }
      /^\[[0-9]+\/[0-9]+\]/ && tty { printf "\r\033[K%s", substr($0, 1, 100); shown = 1; fflush(); next }
      { if (shown) printf "\n"; shown = 0; print; fflush() }
      END { if (shown) printf "\n" }' >&2
)
exec "$here/build/release/src/app/kestrelvale" "$@"
