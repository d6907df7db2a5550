#!/usr/bin/env bash
# scripts/build-progress.sh shows each step of a build as it ends: the next step is written only
# once the last one has been shown, so a filter that held lines back would time out here.
set -euo pipefail
filter="$1"
coproc FILTER { "$filter" 4 2>&1; }
in=${FILTER[1]}
out=${FILTER[0]}
pid=$FILTER_PID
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
printf '[0/2] Re-checking globbed directories...\n' >&"$in"
printf '[1/2] Building CXX object platform/os/unity_0.cxx.o\n' >&"$in"
expect "run.sh: building kestrelvale with 4 jobs"
expect "run.sh: how many)"
expect "run.sh: four free cores"
expect "[1/2] Building CXX object platform/os/unity_0.cxx.o"
printf 'a compiler warning\n' >&"$in"
expect "a compiler warning"
printf '[2/2] Linking CXX executable src/app/kestrelvale\n' >&"$in"
expect "[2/2] Linking CXX executable src/app/kestrelvale"
exec {in}>&-
wait "$pid" || true
echo "each step was shown as it ended"
