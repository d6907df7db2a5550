#!/usr/bin/env bash
# Lists the slowest steps of the last build from ninja's own timing log, and the time per target.
# Usage: scripts/slowest-units.sh [build dir (default build/asan)] [how many (default 25)]
# Times are wall-clock seconds per step, so they grow when the machine is busy; compare runs made
# under similar load, or build with -j1 for clean figures. With unity builds a step is a batch of
# sources (unity_<n>_cxx.cxx.o); the batches of a target are listed in
# <build dir>/<folder>/CMakeFiles/<target>.dir/Unity/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/asan}
count=${2:-25}
log=$dir/.ninja_log
[ -f "$log" ] || { echo "no $log: build $dir first" >&2; exit 1; }

# The log keeps every build's steps; a step built again replaces its older line, and steps the build
# no longer has (after turning unity builds on, say) are left out. A step with several outputs has one
# line per output, all with the same times and command hash: it counts once.
outputs=$(mktemp)
trap 'rm -f "$outputs"' EXIT
ninja -C "$dir" -t targets all | sed 's/: [^:]*$//' >"$outputs"
awk -v count="$count" '
  FNR == NR { current[$0] = 1; next }
  /^#/ || !($4 in current) { next }
  { step[$4] = $1 " " $2 " " $5; took[$4] = ($2 - $1) / 1000 }
  END {
    for (out in took) {
      if (step[out] in seen) continue
      seen[step[out]] = 1
      kept[out] = took[out]
      total += took[out]
      steps++
      # The target is the CMakeFiles/<target>.dir part of an object path.
      target = "(links and generated files)"
      if (match(out, /CMakeFiles\/[^\/]+\.dir/)) target = substr(out, RSTART + 11, RLENGTH - 15)
      per[target] += took[out]
      n[target]++
    }
    printf "%d steps, %.0f s in total\n\nslowest steps (s):\n", steps, total
    cmd = "sort -rn | head -n " count
    for (out in kept) printf "%9.1f  %s\n", kept[out], out | cmd
    close(cmd)
    printf "\nper target (s, steps):\n"
    cmd = "sort -rn"
    for (t in per) printf "%9.1f  %4d  %s\n", per[t], n[t], t | cmd
    close(cmd)
  }' "$outputs" "$log"
