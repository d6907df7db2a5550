#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the repository (tracked, or new and not ignored) is not
# as the repository's .clang-format would write it. With --fix it rewrites those files instead.
# CLANG_FORMAT picks another binary; the style is written for the clang-format of Debian 12 (14).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || { echo "$clang_format is not installed" >&2; exit 2; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'; }
else
  list() { find bench platform src test tools \( -name '*.cpp' -o -name '*.h' \) -print0; }
fi

# A tracked file deleted from the work tree is skipped; clang-format names each place that differs.
# One process at a time: parallel ones would interleave their lines (it is a few seconds anyway).
existing() { while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done; }
if ! report=$(list | existing | xargs -0 -r "$clang_format" --dry-run 2>&1); then
  echo "$report" >&2
  echo "$clang_format failed" >&2
  exit 2
fi
mapfile -t differing < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: warning: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort -u)

[ ${#differing[@]} -eq 0 ] && exit 0
if [ $fix -eq 1 ]; then
  "$clang_format" -i "${differing[@]}"
  printf 'reformatted %s\n' "${differing[@]}"
  exit 0
fi
echo "These files are not formatted as .clang-format says (scripts/check-format.sh --fix rewrites them):" >&2
printf '  %s\n' "${differing[@]}" >&2
exit 1
