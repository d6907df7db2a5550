#!/usr/bin/env bash
# Runs every test program of a build as one process, in random order, several times: tests must not
# lean on one another through process-wide state. Usage: scripts/test-in-one-process.sh [build dir]
# [repeat]. Run after ./test.sh --asan has built the sanitizer preset.
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan}"
repeat="${2:-3}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export KV_TEST_OUTPUT="$PWD/$build/test-output"
failed=()
while IFS= read -r program; do
  log="$(mktemp)"
  if (cd "$(dirname "$program")" && "./$(basename "$program")" --gtest_shuffle --gtest_repeat="$repeat" \
        --gtest_brief=1 >"$log" 2>&1); then
    echo "passed: $(basename "$program")"
  else
    echo "FAILED: $(basename "$program") (seed and failures below)"
    grep -E "random seed|FAILED|Failure|ERROR|error:" "$log" | head -20
    failed+=("$(basename "$program")")
  fi
  rm -f "$log"
done < <(find "$build/test" -type f -name 'test_*' -perm -u+x | sort)
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
