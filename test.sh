#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test.
#   ./test.sh [ctest arguments]          no sanitizer, every test (a third of the --asan run's time)
#   ./test.sh --asan [ctest arguments]   AddressSanitizer + UBSan, every test (CI runs this too)
#   ./test.sh --tsan [ctest arguments]   ThreadSanitizer, the tests that run real threads
# On a shared machine CMAKE_BUILD_PARALLEL_LEVEL=N and CTEST_PARALLEL_LEVEL=N limit the build's
# and the tests' parallel jobs (the build defaults to every core this process may use, the tests
# to one more).
set -euo pipefail
cd "$(dirname "$0")"
preset=quick
case "${1:-}" in
  --asan | --tsan)
    preset=${1#--}
    shift
    ;;
esac
./scripts/deps.sh
# clang-format reads every C++ file once, one at a time: half a minute on a busy machine.
echo "test.sh: checking that every C++ file is formatted as .clang-format says (clang-format," \
  "about half a minute; scripts/check-format.sh --fix rewrites those that are not)" >&2
./scripts/check-format.sh
echo "test.sh: configuring and building the $preset preset, then running the tests with ctest" >&2
cmake --preset "$preset"
cmake --build --preset "$preset"
# Memory the allocator has freed stays mapped: handing it back to the system every few seconds
# made the end-to-end runs fault it in again, a twentieth of their time. New blocks are not
# painted (every large block of the database and the pictures was faulted in to be painted) and a
# report keeps eight frames of where a block was made: a sixth off the heaviest tests, while
# every overflow, use after free and leak is found as before.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_release_to_os_interval_ms=-1:max_malloc_fill_size=0:malloc_context_size=8
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# One entry more than cores: a few entries wait on the wall clock for loopback servers that trickle
# or stay silent on purpose, and the spare entry keeps the cores busy meanwhile.
ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(($(nproc) + 1))}" "$@" || status=$?
# An entry runs a whole test suite: name the cases that failed. A case that ended its process (a
# sanitizer report, a crash) is the last "[ RUN      ]" line of that entry's output above.
log=build/$preset/Testing/Temporary/LastTest.log
if [ "$status" -ne 0 ] && [ -f "$log" ]; then
  failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).* ([0-9]* ms)$/\1/p' "$log" | sort -u)
  if [ -n "$failed" ]; then printf 'Failed cases:\n%s\n' "$failed"; fi
fi
exit "$status"
