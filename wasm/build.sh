#!/usr/bin/env bash
# Builds wasm/morvane.wasm and wasm/morvane-node.wasm, the engine for WebAssembly
# (wasm32-wasi) with and without Asyncify, from the engine's own sources with Debian's
# clang, wasi-libc and libc++ for wasm32, and leaves wasm/ ready for `npm pack`. Also builds morvane-perft.wasm and morvane-bench.wasm into build-wasm/ for
# the tests. Installs what is missing with apt-get (as root), as .ci/run does.
#
#   bash wasm/build.sh [PACKAGE_DIR [WORK_DIR]]
#
# PACKAGE_DIR (default wasm/) receives the package: the two modules, and when it is not wasm/
# itself a copy of the package's other files. WORK_DIR (default build-wasm/) holds the
# objects and the tools.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
package=$(realpath -m "${1:-wasm}")
out=$(realpath -m "${2:-build-wasm}")
mkdir -p "$out/obj" "$package"

packages=(clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32 binaryen)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

version=$(sed -n 's/^project(morvane VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
package_version=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' wasm/package.json)
if [ "$version" != "$package_version" ]; then
  echo "wasm/package.json has version $package_version, the engine $version" >&2
  exit 1
fi

# The stack holds the search's move lists, a few kilobytes a ply; 4 MB is room for the
# deepest line the search can reach, and first in memory, so that running past it traps
# instead of writing over the engine's data.
cxx=(clang++-19 --target=wasm32-wasi -std=c++20 -O3 -flto -fno-exceptions ${MORVANE_WASM_CXXFLAGS:-} -Wall -Wextra -Wpedantic -Werror
  -I"$root")
# The platform wraps the table's sizing (platform_wasm.cpp). The objects are LLVM's own
# code, optimised once more across files at the link (--lto-O3), as the native Release build
# is: some 4% more nodes per second. -O0 here only keeps clang from running wasm-opt
# itself: wasm-opt runs below.
link=(-O0 -Wl,--lto-O3 -Wl,-z,stack-size=4194304 -Wl,--stack-first -Wl,--wrap=_Z11hash_resizei -Wl,--wrap=_Z19hash_create_defaultv)

# The sources of morvane_core in CMakeLists.txt, with this platform in place of platform.cpp.
mapfile -t sources < <(sed -n '/^set(morvane_core_sources$/,/^)$/p' CMakeLists.txt | sed -n 's/^  \(.*\.cpp\)$/\1/p' |
  sed 's#^protocol/platform.cpp$#protocol/platform_wasm.cpp#')
# Objects of other flags are of no use.
if [ "$(cat "$out/obj/flags" 2>/dev/null)" != "${cxx[*]}" ]; then
  rm -f "$out"/obj/*.o
  echo "${cxx[*]}" >"$out/obj/flags"
fi
objects=()
pids=()
compile() { "${cxx[@]}" -c "$root/$1" -o "$2"; }
for s in "${sources[@]}" protocol/processor.cpp protocol/main.cpp tools/perft.cpp tools/bench.cpp; do
  o=$out/obj/$(echo "$s" | tr / _).o
  if [ ! -f "$o" ] || [ "$root/$s" -nt "$o" ] || [ -n "$(find "$root" -path "$root/build*" -prune -o -name '*.h' -newer "$o" -print -quit)" ]; then
    compile "$s" "$o" &
    pids+=($!)
    # Two at a time: the machine has two cores.
    if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
  case $s in protocol/main.cpp|tools/*) ;; *) objects+=("$o") ;; esac
done
for p in "${pids[@]}"; do wait "$p"; done

"${cxx[@]}" "${objects[@]}" "$out/obj/protocol_main.cpp.o" "${link[@]}" -o "$out/morvane-raw.wasm"
"${cxx[@]}" "${objects[@]}" "$out/obj/tools_perft.cpp.o" "${link[@]}" -o "$out/morvane-perft-raw.wasm"
"${cxx[@]}" "${objects[@]}" "$out/obj/tools_bench.cpp.o" "${link[@]}" -o "$out/morvane-bench-raw.wasm"

# Asyncify lets the two imports that wait suspend the module while JavaScript delivers
# messages; the engine calls no function through a pointer on the way to them.
asyncify=(--asyncify --pass-arg=asyncify-imports@morvane.read_input,morvane.yield_turn
  --pass-arg=asyncify-ignore-indirect)
wasm-opt "$out/morvane-raw.wasm" -O3 "${asyncify[@]}" -O3 --strip-debug --strip-producers -o "$package/morvane.wasm"
# Without Asyncify and its cost: for Node's workers, which may block while they wait, and
# for browsers that suspend the module themselves (JSPI; runtime.js, worker.js).
wasm-opt "$out/morvane-raw.wasm" -O3 --strip-debug --strip-producers -o "$package/morvane-node.wasm"
for tool in perft bench; do
  wasm-opt "$out/morvane-$tool-raw.wasm" -O3 "${asyncify[@]}" -O3 --strip-debug -o "$out/morvane-$tool.wasm"
done

cp LICENSE "$package/LICENSE"
if [ "$package" != "$root/wasm" ]; then
  mkdir -p "$package/bin"
  cp wasm/package.json wasm/index.js wasm/node.js wasm/engine.js wasm/search.js wasm/index.d.ts wasm/runtime.js wasm/worker.js \
    wasm/node-worker.js wasm/README.md "$package/"
  cp wasm/bin/morvane-wasm.js "$package/bin/"
fi
size=$(stat -c %s "$package/morvane.wasm")
gz=$(gzip -9 -c "$package/morvane.wasm" | wc -c)
echo "$package/morvane.wasm: $size bytes, $gz gzipped"
size=$(stat -c %s "$package/morvane-node.wasm")
gz=$(gzip -9 -c "$package/morvane-node.wasm" | wc -c)
echo "$package/morvane-node.wasm: $size bytes, $gz gzipped"
