#!/usr/bin/env bash
# Two ./run.sh at once build one after the other: the second says it waits for the first's build
# and starts nothing until that build is done; something else than a plain file at the lock is
# refused at once. run.sh runs in a copy of its folder whose package check, CMake and program are
# stand-ins that write down when they run.
set -euo pipefail
script="$1"
progress="$2"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/bin" "$tree/build/release/src/app"
cp "$script" "$tree/run.sh"
cp "$progress" "$tree/scripts/build-progress.sh"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/deps.sh"
touch "$tree/CMakePresets.json"
touch "$tree/build/release/build.ninja" "$tree/build/release/CMakeCache.txt"
cat >"$tree/bin/cmake" <<STUB
#!/bin/sh
echo "cmake \$*" >>"$tree/cmake.log"
echo "[1/1] Linking CXX executable src/app/kestrelvale"
printf '#!/bin/sh\necho "the app ran"\n' >"$tree/build/release/src/app/kestrelvale"
chmod +x "$tree/build/release/src/app/kestrelvale"
STUB
chmod +x "$tree/run.sh" "$tree/scripts/deps.sh" "$tree/scripts/build-progress.sh" "$tree/bin/cmake"

# The first ./run.sh, as far as the lock is concerned: it holds the build folder's lock.
exec 8>>"$tree/build/.run.sh.lock"
flock 8

coproc SECOND { PATH="$tree/bin:$PATH" "$tree/run.sh" --seconds 1 2>&1 8>&-; }
out=${SECOND[0]}
pid=$SECOND_PID
line=""
if ! IFS= read -r -t 30 line <&"$out" || [[ $line != *"waiting for its build to finish"* ]]; then
  echo "FAIL: the second run did not say it waits: \"$line\"" >&2
  exit 1
fi
if [ -e "$tree/cmake.log" ]; then
  echo "FAIL: the second run built while the first held the folder" >&2
  exit 1
fi
# The first build ends.
flock -u 8
exec 8>&-
rest="$(cat <&"$out")"
wait "$pid"
for part in "the other build has finished" "the app ran"; do
  if [[ $rest != *"$part"* ]]; then
    echo "FAIL: after the wait, no \"$part\": $rest" >&2
    exit 1
  fi
done
grep -q -- "--build" "$tree/cmake.log" || { echo "FAIL: no build after the wait" >&2; exit 1; }
# A folder no other run holds: no wait, nothing said of one.
alone="$(PATH="$tree/bin:$PATH" "$tree/run.sh" 2>&1)"
if [[ $alone == *"waiting"* ]] || [[ $alone != *"the app ran"* ]]; then
  echo "FAIL: a run alone: $alone" >&2
  exit 1
fi
# Something else at the lock's name: said plainly and at once, nothing built, nothing made where a
# link points.
lock="$tree/build/.run.sh.lock"
target="$tree/made-through-the-link"
for kind in pipe link folder; do
  rm -rf "$lock" "$target" "$tree/cmake.log"
  case "$kind" in
    pipe) mkfifo "$lock" ;;
    link) ln -s "$target" "$lock" ;;
    folder) mkdir "$lock" ;;
  esac
  status=0
  said="$(PATH="$tree/bin:$PATH" timeout 30 "$tree/run.sh" 2>&1)" || status=$?
  if [ "$status" -ne 1 ] || [[ $said != *"$lock is a $kind"*"not the build lock"* ]]; then
    echo "FAIL: a $kind at the lock: status $status, \"$said\"" >&2
    exit 1
  fi
  if [ -e "$target" ] || [ -e "$tree/cmake.log" ] || [[ $said == *"the app ran"* ]]; then
    echo "FAIL: a $kind at the lock: the run went on or made the link's target" >&2
    exit 1
  fi
done
echo "the second ./run.sh waited for the first one's build"
