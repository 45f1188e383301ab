#!/usr/bin/env bash
# The 64-bit ARM build, made and tested on an x86-64 machine: installs Debian's aarch64
# cross compiler, the user-mode emulator and GoogleTest's sources when they are missing,
# builds the programs (static, position-independent) and the unit tests, checks that the
# programs are what an ARM machine or an Android app can load and that the bit counts and
# scans are single instructions, runs the unit tests under qemu-aarch64, compares the
# bench total, perft counts and a UCI session with the native build's, and makes the
# packages (lintian must find nothing in the .deb).
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v lintian >/dev/null || missing+=(lintian)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The native programs give the reference figures and lines.
if [ -f build/CMakeCache.txt ]; then
  cmake --build build -j2 --target morvane morvane-perft morvane-bench >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j2 --target morvane morvane-perft morvane-bench >/dev/null
fi

arm=build-aarch64
echo "== aarch64: build"
cmake -S . -B "$arm" --toolchain cmake/aarch64-linux.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$arm" -j2

fail() { echo "aarch64: $*" >&2; exit 1; }

echo "== aarch64: the programs"
for program in morvane morvane-perft morvane-bench; do
  file="$arm/$program"
  header=$(aarch64-linux-gnu-readelf -h "$file")
  grep -q 'Machine: *AArch64' <<<"$header" || fail "$file is not an aarch64 program"
  # Position-independent: a shared object's type; static: no loader and no libraries.
  grep -q 'Type: *DYN' <<<"$header" || fail "$file is not position-independent"
  ! aarch64-linux-gnu-readelf -l "$file" | grep -q INTERP || fail "$file asks for a dynamic loader"
  ! aarch64-linux-gnu-readelf -d "$file" | grep -q NEEDED || fail "$file needs shared libraries"
  echo "$file: aarch64, static, position-independent"
done
[ ! -e "$arm/morvane-portable" ] || fail "an ARM build has no use for a portable twin"

# The engine counts and scans bits at every node: a library call or a loop in place of the
# processor's instructions would cost several times the speed. Population count is cnt
# (per byte) and addv (their sum); a forward scan is rbit and clz, a reverse scan clz.
disassembly=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$arm/morvane")
function_text() { awk -v name="$1" '/^[0-9a-f]+ <.*>:$/ { inside = index($0, "<" name ">:") > 0 } inside' <<<"$disassembly"; }
grep -qE 'bl\s.*<__(popcount|ctz|clz)[sd]i2>' <<<"$disassembly" && fail "a bit count or scan is a library call"
evaluate=$(function_text _Z17evaluate_positionRK10T_Bitboard)
if ! grep -qP '\tcnt\t' <<<"$evaluate" || ! grep -qP '\taddv\t' <<<"$evaluate"; then
  fail "evaluate_position counts bits without cnt and addv"
fi
# The king test runs after every move made: its scans must be the instructions.
attacked=$(function_text _Z19white_king_attackedRK10T_Bitboard)
if ! grep -qP '\trbit\t' <<<"$attacked" || ! grep -qP '\tclz\t' <<<"$attacked"; then
  fail "white_king_attacked scans bits without rbit and clz"
fi
echo "bit counts: cnt $(grep -cP '\tcnt\t' <<<"$disassembly"), addv $(grep -cP '\taddv\t' <<<"$disassembly"); scans: rbit $(grep -cP '\trbit\t' <<<"$disassembly"), clz $(grep -cP '\tclz\t' <<<"$disassembly")"

echo "== aarch64: unit tests under qemu-aarch64"
ctest --test-dir "$arm" --output-on-failure

echo "== aarch64: bench, perft and a UCI session against the native build"
emulated=(qemu-aarch64)
recorded=$(cat tests/data/bench_total.txt)
bench=$("${emulated[@]}" "$arm/morvane" bench)
total=$(sed -n 's/^Nodes searched: //p' <<<"$bench")
[ "$total" = "$recorded" ] || fail "bench total $total, recorded $recorded"
echo "bench total $total as recorded; under the emulator $(sed -n 's/^Nodes\/second: //p' <<<"$bench") nodes/s (a sign that nothing is pathologically slow, not a speed)"

# Each position's count per root move, to depth 5 from the start and 4 elsewhere.
grep -v '^#' tests/data/perft.txt | while IFS=';' read -r fen _; do
  [ -n "$fen" ] || continue
  depth=4
  [[ $fen == rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR* ]] && depth=5
  # shellcheck disable=SC2086  # the FEN's fields are separate arguments
  native=$(build/morvane-perft $depth $fen 2>/dev/null)
  # shellcheck disable=SC2086
  arm_counts=$("${emulated[@]}" "$arm/morvane-perft" $depth $fen 2>/dev/null)
  [ "$native" = "$arm_counts" ] || fail "perft $depth differs for $fen"
  echo "perft $depth $(tail -1 <<<"$arm_counts" | sed 's/Nodes searched: //') $fen"
done

# A session through the options and the kinds of limits that do not depend on the clock.
# The engine drops what arrives during a search, so each line is sent only after the
# answer to the one before it.
session=$(cat <<'EOF'
uci
isready
setoption name Hash value 16
position startpos moves e2e4 c7c5 g1f3
go depth 9
position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
setoption name MultiPV value 3
go depth 6
setoption name MultiPV value 1
ucinewgame
position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
go nodes 200000
position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4
go mate 2
position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8d7
go depth 10 searchmoves f1f8 g1g2
EOF
)
# Copies the engine's lines up to and including the first that begins with $2.
copy_until() {
  local out
  while IFS= read -r out <&"$1"; do
    printf '%s\n' "$out"
    [[ $out == "$2"* ]] && return 0
  done
  fail "the engine ended before its '$2' line"
}
run_session() {
  local line
  coproc engine { "$@"; }
  # shellcheck disable=SC2154  # engine_PID is set by coproc
  local from_engine=${engine[0]} to_engine=${engine[1]} pid=$engine_PID
  while IFS= read -r line; do
    printf '%s\n' "$line" >&"$to_engine"
    case $line in
      uci) copy_until "$from_engine" uciok ;;
      isready) copy_until "$from_engine" readyok ;;
      go*) copy_until "$from_engine" bestmove ;;
    esac
  done <<<"$session"
  # The end of its input ends the engine, with status 0.
  exec {to_engine}>&-
  wait "$pid"
}
without_times() { sed -E 's/ (time|nps) [0-9]+//g'; }
native_lines=$(run_session build/morvane | without_times)
arm_lines=$(run_session "${emulated[@]}" "$arm/morvane" | without_times)
if [ "$native_lines" != "$arm_lines" ]; then
  diff <(echo "$native_lines") <(echo "$arm_lines") >&2 || true
  fail "the UCI session differs from the native build's"
fi
echo "UCI session: $(wc -l <<<"$arm_lines") lines, the native build's (times and nps aside)"

echo "== aarch64: packages"
(cd "$arm" && rm -f morvane*.deb morvane*.tar.gz && cpack >/dev/null)
deb=$(ls "$arm"/morvane_*_arm64.deb)
tarball=$(ls "$arm"/morvane-*-linux-aarch64.tar.gz)
entries=$(tar tzf "$tarball")
top=$(basename "$tarball" .tar.gz)
for entry in games/morvane games/morvane-perft games/morvane-bench share/doc/morvane/README.md LICENSE; do
  grep -qx "$top/$entry" <<<"$entries" || fail "$tarball lacks $entry"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb is not for arm64"
echo "$tarball"
echo "$deb"
echo "== aarch64: lintian"
lintian --fail-on error,warning "$deb"
echo "== aarch64: stage passed in $((SECONDS - started)) s"
