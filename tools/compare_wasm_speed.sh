#!/usr/bin/env bash
# Nodes per second of the WebAssembly engine (morvane-wasm bench, in Node) against the
# native Release build of the same sources (morvane bench), RUNS times each, alternating;
# prints every run, the best and the median of each side and their ratios. On a shared
# machine noise only ever slows a run down: quote the best runs.
#
#   tools/compare_wasm_speed.sh [RUNS] [NATIVE_BUILD_DIR] [PACKAGE_DIR]
#
# Needs build/morvane (the README's first command) and wasm/morvane.wasm (wasm/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
native=${2:-build}/morvane
package=${3:-wasm}
[ -x "$native" ] || { echo "no $native: build it first" >&2; exit 1; }
[ -f "$package/morvane.wasm" ] || { echo "no $package/morvane.wasm: run wasm/build.sh first" >&2; exit 1; }

speed() { "$@" 2>/dev/null | awk '/^Nodes searched:/ {n=$3} /^Nodes\/second:/ {s=$2} END {print n, s}'; }
native_speeds=()
wasm_speeds=()
for ((i = 1; i <= runs; ++i)); do
  read -r n_nodes n_speed < <(speed "$native" bench)
  read -r w_nodes w_speed < <(speed node "$package/bin/morvane-wasm.js" bench)
  if [ "$n_nodes" != "$w_nodes" ]; then
    echo "bench totals differ: native $n_nodes, wasm $w_nodes" >&2
    exit 1
  fi
  printf 'run %d: native %s nodes/s, wasm %s nodes/s\n' "$i" "$n_speed" "$w_speed"
  native_speeds+=("$n_speed")
  wasm_speeds+=("$w_speed")
done
stats() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[NR], a[int((NR+1)/2)]}'; }
read -r n_best n_median < <(stats "${native_speeds[@]}")
read -r w_best w_median < <(stats "${wasm_speeds[@]}")
echo "native: best $n_best, median $n_median nodes/s"
echo "wasm:   best $w_best, median $w_median nodes/s"
awk -v a="$w_best" -v b="$n_best" -v c="$w_median" -v d="$n_median" \
  'BEGIN {printf "wasm/native: best %.3f, median %.3f\n", a / b, c / d}'
