#!/usr/bin/env bash
# Builds the fuzz preset when needed and runs one libFuzzer target for a while.
#   scripts/fuzz.sh <target> <seconds> [libFuzzer flags...]
# The targets are the folders of fuzz/corpus/. The run reads the repository's seeds there and
# keeps the new interesting inputs it finds in a scratch corpus, build/fuzz/corpus/<target>/,
# which later runs start from. An input that makes the target fail (or only takes long) is
# written to build/fuzz/crashes/<target>/; once the fault is fixed, copy it to
# fuzz/crashes/<target>/ so that ./test.sh replays it. libFuzzer's own log is
# build/fuzz/work/<target>/fuzz-0.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ $# -lt 2 ] || [ ! -d "fuzz/corpus/$1" ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh <target> <seconds> [libFuzzer flags...]" >&2
  echo "targets: $(ls fuzz/corpus | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

./scripts/deps.sh
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3} \
  cmake --build --preset fuzz --target "fuzz_$target"

# Images may be large; every other input is text of a reply or a file.
max_len=65536
[ "$target" = image ] && max_len=1048576

scratch=$root/build/fuzz/corpus/$target
crashes=$root/build/fuzz/crashes/$target
work=$root/build/fuzz/work/$target
mkdir -p "$scratch" "$crashes" "$work"
cd "$work"
rm -f fuzz-0.log
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -jobs=1 -workers=1 \
  -rss_limit_mb=2048 -max_len="$max_len" -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$crashes/" "$@" "$scratch" "$root/fuzz/corpus/$target" || status=$?
[ -f fuzz-0.log ] && tail -n 25 fuzz-0.log
# libFuzzer names each input by what it did: crash-, leak-, timeout-, oom- fail; slow-unit- is
# only slower than 10 s.
if compgen -G "$crashes/[!s]*" >/dev/null; then
  echo "Inputs that failed: $crashes" >&2
  status=1
elif compgen -G "$crashes/slow-unit-*" >/dev/null; then
  echo "Slow inputs (not failures): $crashes" >&2
fi
exit $status
