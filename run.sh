#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs kestrelvale with the given arguments,
# in the caller's working directory (where its data folder and screenshots go).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$here"
  ./scripts/deps.sh
  # Configured once: the build itself reruns CMake when a CMakeLists.txt or a source folder
  # changes, so only a new build folder or a changed preset needs the configure step.
  build=build/release
  if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ] ||
    [ CMakePresets.json -nt "$build/CMakeCache.txt" ]; then
    cmake --preset release >/dev/null
  fi
  cmake --build --preset release --target kestrelvale kv_resources >/dev/null
)
exec "$here/build/release/src/app/kestrelvale" "$@"
