#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs kestrelvale with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kestrelvale kv_resources >/dev/null
exec ./build/release/src/app/kestrelvale "$@"
