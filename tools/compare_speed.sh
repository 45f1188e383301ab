#!/usr/bin/env bash
# Speed of the working tree against an earlier commit, from alternating runs.
#
# Usage: tools/compare_speed.sh COMMIT [RUNS]        RUNS defaults to 7
#
# Builds COMMIT (Release, tests off) in a scratch folder beside the working tree,
# ../morvane-compare-<sha> (kept for the next comparison with the same commit), and the
# working tree as it is, uncommitted changes included, in build-compare/. Then runs the
# two morvane-bench programs RUNS times, old and new alternating and swapping which goes
# first, and the two `morvane-perft 6` programs the same way. Prints every run, the best
# and the median of each side and their ratios (above 1: the working tree is faster),
# and the best processor times.
# The machines are shared and noise only ever slows a run down, so the best runs are the
# figures to quote. Fails when the bench totals or the perft counts differ.
#
# MORVANE_COMPARE_DIR overrides the scratch folder; MORVANE_COMPARE_CMAKE_ARGS adds
# configure arguments for the working tree's build (say -DMORVANE_ARCH=portable).
# shellcheck disable=SC2317  # the run functions are called through alternate()
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/compare_speed.sh COMMIT [RUNS]" >&2
  exit 2
fi
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
sha=$(git -C "$root" rev-parse --short "$1^{commit}")
runs=${2:-7}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "compare_speed: RUNS must be a positive whole number" >&2
  exit 2
fi
scratch=${MORVANE_COMPARE_DIR:-$(dirname "$root")/morvane-compare-$sha}
programs=(morvane-bench morvane-perft)

# ---- builds ----------------------------------------------------------------------
build() {  # source-dir build-dir [cmake args...]
  local source=$1 dir=$2
  shift 2
  cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j2 --target "${programs[@]}" >/dev/null
}

if [ ! -x "$scratch/build/morvane-perft" ] || [ ! -x "$scratch/build/morvane-bench" ]; then
  echo "== building $sha in $scratch"
  rm -rf "$scratch"
  mkdir -p "$scratch/source"
  git -C "$root" archive "$sha" | tar -x -C "$scratch/source"
  build "$scratch/source" "$scratch/build"
fi
echo "== building the working tree in $root/build-compare"
# Arguments left in the cache by an earlier comparison must not carry over.
if [ "$(cat "$root/build-compare/compare-arguments" 2>/dev/null)" != "${MORVANE_COMPARE_CMAKE_ARGS:-}" ]; then
  rm -rf "$root/build-compare"
fi
# shellcheck disable=SC2086  # the extra arguments are meant to split
build "$root" "$root/build-compare" ${MORVANE_COMPARE_CMAKE_ARGS:-}
echo "${MORVANE_COMPARE_CMAKE_ARGS:-}" >"$root/build-compare/compare-arguments"

old=$scratch/build
new=$root/build-compare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# ---- runs ------------------------------------------------------------------------
# The processor time of each run is shown beside the wall-clock figure: waiting for a
# busy processor does not count in it, so it says whether a slow run was only crowded out.
TIMEFORMAT=%U
cpu_seconds() {  # command... (its standard output and error go to $work/out and $work/err)
  { time "$@" >"$work/out" 2>"$work/err" </dev/null; } 2>"$work/time"
  cat "$work/time"
}

# Where a program's file lies in memory can change its speed by several percent, on a
# virtual machine at least, and a file keeps its place for as long as it stays cached: a
# fresh build can be unlucky for hours. So every run starts from a copy of its own, kept
# until the end so that the next copy cannot simply take over the pages it leaves, and
# under a name of the same length for both sides.
copies=0
fresh_copy() {  # dir program; sets $copy
  copies=$((copies + 1))
  copy=$(printf '%s/run/%04d/%s' "$work" "$copies" "$2")
  mkdir "${copy%/*}"
  cp "$1/$2" "$copy"
}

# One bench run: appends nodes/second to <side>.bench and keeps the total.
bench_run() {  # side dir
  local cpu total nps
  fresh_copy "$2" morvane-bench
  cpu=$(cpu_seconds "$copy")
  total=$(awk '/^(Total nodes|Nodes searched):/ { print $NF }' "$work/out")
  nps=$(awk '/^Nodes\/second:/ { print $2 }' "$work/out")
  echo "$total" >>"$work/$1.totals"
  echo "$nps" >>"$work/$1.bench"
  echo "$cpu" >>"$work/$1.bench_cpu"
  printf '  %-4s %12s nodes/s   cpu %6s s   total %s\n' "$1" "$nps" "$cpu" "$total"
}

# One perft run: appends the seconds to <side>.perft and keeps the counts.
perft_run() {  # side dir
  local cpu seconds
  fresh_copy "$2" morvane-perft
  cpu=$(cpu_seconds "$copy" 6)
  cp "$work/out" "$work/$1.counts"
  seconds=$(awk '/^Time:/ { print $2 }' "$work/err")
  echo "$seconds" >>"$work/$1.perft"
  echo "$cpu" >>"$work/$1.perft_cpu"
  printf '  %-4s %8s s   cpu %6s s   %s\n' "$1" "$seconds" "$cpu" "$(tail -n 1 "$work/$1.counts")"
}

alternate() {  # function
  for ((i = 1; i <= runs; ++i)); do
    if ((i % 2)); then
      "$1" old "$old"
      "$1" new "$new"
    else
      "$1" new "$new"
      "$1" old "$old"
    fi
  done
}

echo "== morvane-bench, $runs runs each ($sha = old, working tree = new)"
alternate bench_run
echo "== morvane-perft 6, $runs runs each"
alternate perft_run

# ---- summary ---------------------------------------------------------------------
best_and_median() {  # file max|min
  sort -g "$1" | awk -v pick="$2" '
    { v[NR] = $1 }
    END {
      best = pick == "max" ? v[NR] : v[1]
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      print best, median
    }'
}

read -r old_bench_best old_bench_median < <(best_and_median "$work/old.bench" max)
read -r new_bench_best new_bench_median < <(best_and_median "$work/new.bench" max)
read -r old_perft_best old_perft_median < <(best_and_median "$work/old.perft" min)
read -r new_perft_best new_perft_median < <(best_and_median "$work/new.perft" min)

read -r old_bench_cpu _ < <(best_and_median "$work/old.bench_cpu" min)
read -r new_bench_cpu _ < <(best_and_median "$work/new.bench_cpu" min)
read -r old_perft_cpu _ < <(best_and_median "$work/old.perft_cpu" min)
read -r new_perft_cpu _ < <(best_and_median "$work/new.perft_cpu" min)

echo "== summary"
awk -v ob="$old_bench_best" -v om="$old_bench_median" -v nb="$new_bench_best" -v nm="$new_bench_median" \
    -v obc="$old_bench_cpu" -v nbc="$new_bench_cpu" -v opc="$old_perft_cpu" -v npc="$new_perft_cpu" \
    -v opb="$old_perft_best" -v opm="$old_perft_median" -v npb="$new_perft_best" -v npm="$new_perft_median" '
  BEGIN {
    printf "bench nodes/s  old best %d median %d   new best %d median %d   ratio best %.3f median %.3f\n",
           ob, om, nb, nm, nb / ob, nm / om
    printf "perft 6 time   old best %.3f s median %.3f s   new best %.3f s median %.3f s   speed ratio best %.3f median %.3f\n",
           opb, opm, npb, npm, opb / npb, opm / npm
    printf "cpu time       bench best old %.2f s new %.2f s (%.3f)   perft best old %.2f s new %.2f s (%.3f)\n",
           obc, nbc, obc / nbc, opc, npc, opc / npc
  }'

status=0
if [ "$(sort -u "$work/old.totals" "$work/new.totals" | wc -l)" -ne 1 ]; then
  echo "MISMATCH: bench totals differ: $(sort -u "$work/old.totals" "$work/new.totals" | tr '\n' ' ')"
  status=1
else
  echo "bench totals identical: $(head -n 1 "$work/new.totals")"
fi
if ! cmp -s "$work/old.counts" "$work/new.counts"; then
  echo "MISMATCH: perft counts differ"
  diff "$work/old.counts" "$work/new.counts" || true
  status=1
else
  echo "perft counts identical: $(tail -n 1 "$work/new.counts")"
fi
exit $status
