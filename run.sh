#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs kestrelvale with the given arguments,
# in the caller's working directory (where its data folder and screenshots go).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$here"
  ./scripts/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target kestrelvale kv_resources >/dev/null
)
exec "$here/build/release/src/app/kestrelvale" "$@"
