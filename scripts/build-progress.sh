#!/usr/bin/env bash
# Shows a build's progress ("[12/114] Building CXX object ...") read from standard input on
# standard error: one line kept up to date on a terminal, a line per step elsewhere, each as its
# step ends (read line by line: an awk may hold piped lines until its buffer fills). Says first
# how many steps lie ahead, and how long they take when a first build of many steps lies ahead;
# a build with nothing to do is silent.
#   cmake --build ... 2>&1 | scripts/build-progress.sh JOBS [first]
set -uo pipefail
jobs="${1:-?}"
first="${2:-}"
# Fewer steps than this are what is left of a first build, not the whole of one.
long=50
say() { printf 'run.sh: %s\n' "$*" >&2; }
tty=""
if [ -t 2 ]; then tty=1; fi
step='^\[[0-9]+/([0-9]+)\]'
started="" shown=""
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ $step\ Re-checking\ globbed\ directories ]] ||
    [[ $line == "ninja: no work to do"* ]]; then
    continue
  fi
  if [[ $line =~ $step ]]; then
    if [ -z "$started" ]; then
      started=1
      steps="${BASH_REMATCH[1]}" word=steps
      [ "$steps" = 1 ] && word=step
      if [ "$first" = first ] && [ "$steps" -ge "$long" ]; then
        say "building kestrelvale: $steps $word with $jobs jobs (CMAKE_BUILD_PARALLEL_LEVEL sets"
        say "how many); a first build takes 15 to 20 minutes on three or four free cores"
      else
        say "building kestrelvale: $steps $word with $jobs jobs (CMAKE_BUILD_PARALLEL_LEVEL sets how many)"
      fi
    fi
    if [ -n "$tty" ]; then
      printf '\r\033[K%s' "${line:0:100}" >&2
      shown=1
      continue
    fi
  fi
  if [ -n "$shown" ]; then printf '\n' >&2; fi
  shown=""
  printf '%s\n' "$line" >&2
done
if [ -n "$shown" ]; then printf '\n' >&2; fi
exit 0
