#!/usr/bin/env bash
# scripts/build-progress.sh shows each step of a build as it ends: the next step is written only
# once the last one has been shown, so a filter that held lines back would time out here. It
# says how long a build takes only when a first build of many steps lies ahead.
set -euo pipefail
filter="$1"
start() {
  coproc FILTER { "$filter" "$@" 2>&1; }
  # Copies of the pipe's ends: bash closes the coprocess's own as soon as it exits, which may be
  # before its last lines are read.
  exec {in}>&"${FILTER[1]}" {out}<&"${FILTER[0]}"
  eval "exec ${FILTER[1]}>&- ${FILTER[0]}<&-"
  pid=$FILTER_PID
}
expect() {
  local line
  if ! IFS= read -r -t 30 line <&"$out"; then
    echo "FAIL: nothing shown, waiting for: $1" >&2
    exit 1
  fi
  if [[ $line != *"$1"* ]]; then
    echo "FAIL: shown \"$line\", waiting for: $1" >&2
    exit 1
  fi
}
finish() {
  exec {in}>&-
  local rest
  rest="$(cat <&"$out")"
  exec {out}<&-
  wait "$pid" || true
  if [[ $rest == *"minutes"* ]]; then
    echo "FAIL: a later build was said to take minutes: $rest" >&2
    exit 1
  fi
}

# A later build: how many steps, and each step as it ends.
start 4
printf '[0/2] Re-checking globbed directories...\n' >&"$in"
printf '[1/2] Building CXX object platform/os/unity_0.cxx.o\n' >&"$in"
expect "run.sh: building kestrelvale: 2 steps with 4 jobs (CMAKE_BUILD_PARALLEL_LEVEL sets how many)"
expect "[1/2] Building CXX object platform/os/unity_0.cxx.o"
printf 'a compiler warning\n' >&"$in"
expect "a compiler warning"
printf '[2/2] Linking CXX executable src/app/kestrelvale\n' >&"$in"
expect "[2/2] Linking CXX executable src/app/kestrelvale"
finish

# A first build: how long it takes.
start 4 first
printf '[1/115] Building CXX object platform/os/unity_0.cxx.o\n' >&"$in"
expect "run.sh: building kestrelvale: 115 steps with 4 jobs"
expect "a first build takes 15 to 20 minutes"
expect "[1/115] Building CXX object platform/os/unity_0.cxx.o"
finish

# What is left of an interrupted first build is short: no minutes are promised.
start 4 first
printf '[1/3] Building CXX object src/app/unity_0.cxx.o\n' >&"$in"
expect "run.sh: building kestrelvale: 3 steps with 4 jobs"
expect "[1/3] Building CXX object src/app/unity_0.cxx.o"
finish
echo "each step was shown as it ended; the minutes only before a first build"
