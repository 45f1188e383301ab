#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer with leak checking,
# UndefinedBehaviorSanitizer), replays the seed corpus through each, then fuzzes each for
# a bounded time: command_loop_fuzz, arbitrary bytes through the real command loop, and
# readers_fuzz, each line straight to its reader (FEN, position and moves, go limits,
# setoption) with nothing searched. A crash, sanitizer report, leak or running out of
# memory gives a non-zero status and leaves the input under <build>/artifacts/.
#
# Inputs of the command loop that run longer than 10 seconds are kept there as timeout-*
# and listed, but do not fail the run: a FEN can pile up more queens and promoting pawns
# than any game, and the capture search on such a board can take minutes, a finding to
# read rather than a memory fault. The seed corpus must still replay with no such input.
#
# Usage: tests/fuzz/run_fuzz.sh [seconds [target...]]
#   seconds: per target, default 60; 0 replays the corpus only
#   targets: command_loop_fuzz and readers_fuzz unless named
# MORVANE_FUZZ_BUILD names the build directory (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(command_loop_fuzz readers_fuzz)
build=${MORVANE_FUZZ_BUILD:-build-fuzz}

# clang and its fuzzer runtime come from Debian's packages; a fresh machine may lack them.
fuzzer_links() {
  command -v clang++ >/dev/null &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
      clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null
}
if ! fuzzer_links; then
  echo "== installing clang and its fuzzer runtime"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
seeds=tests/fuzz/corpus
mkdir -p "$build/artifacts"
options=(-max_len=8192 -timeout=10 -rss_limit_mb=4096 -dict=tests/fuzz/uci.dict
         -artifact_prefix="$build/artifacts/")

for target in "${targets[@]}"; do
  fuzzer="$build/$target"
  # The command loop's corpus keeps its old place.
  corpus="$build/corpus"
  [ "$target" = command_loop_fuzz ] || corpus="$build/corpus-$target"
  mkdir -p "$corpus"

  echo "== $target: replaying the seed corpus"
  "$fuzzer" "${options[@]}" "$seeds"/*

  if [ "$seconds" -gt 0 ]; then
    echo "== $target: fuzzing for $seconds seconds"
    # New inputs go to the build directory; the committed seeds are only read.
    # For the command loop, fork mode carries on past a slow input; crashes, leaks and
    # memory blow-ups still stop it. The readers never search, so a slow input there is a
    # fault like any other, and one process keeps them at full speed.
    mode=(-fork=1 -ignore_timeouts=1 -ignore_ooms=0 -ignore_crashes=0)
    [ "$target" = command_loop_fuzz ] || mode=()
    "$fuzzer" "${options[@]}" -max_total_time="$seconds" "${mode[@]}" "$corpus" "$seeds"
  fi
done
if [ "$seconds" -gt 0 ]; then
  slow=$(find "$build/artifacts" -name 'timeout-*' | wc -l)
  echo "== fuzzing done; slow inputs kept in $build/artifacts: $slow"
fi
