#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with the sanitizers and runs every test.
#   ./test.sh [ctest arguments]          AddressSanitizer + UBSan, every test
#   ./test.sh --tsan [ctest arguments]   ThreadSanitizer, the tests that run real threads
set -euo pipefail
cd "$(dirname "$0")"
preset=asan
if [ "${1:-}" = "--tsan" ]; then
  preset=tsan
  shift
fi
./scripts/deps.sh
./scripts/check-format.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset "$preset" -j "$(nproc)" "$@"
