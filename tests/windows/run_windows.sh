#!/usr/bin/env bash
# Windows builds from Linux: installs Debian's mingw-w64 compilers, Wine, tmux and the
# emulator that runs Wine's 32-bit loader when they are missing, builds the 64-bit and
# 32-bit programs, runs the Windows tests of the 64-bit build under Wine, checks each
# build's imports, packs a zip of each (checking what it holds), and then runs the 32-bit
# engine's session (run_windows_32bit.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64)
command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-i686)
[ -x /usr/lib/wine/wine64 ] || missing+=(wine wine64)
command -v tmux >/dev/null || missing+=(tmux)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
# The 32-bit tests: Wine's 32-bit loader (Debian's i386 architecture) and qemu-i386.
[ -x /usr/lib/wine/wine ] || missing+=(wine32:i386)
command -v qemu-i386 >/dev/null || missing+=(qemu-user)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A Wine prefix of our own, made on the first start (about 20 s) and kept for later runs.
export WINEPREFIX="$PWD/build-wine"
export WINEDEBUG=-all

for target in x86_64 i686; do
  build=build-windows-$target
  echo "== Windows $target: build"
  cmake -S . -B "$build" --toolchain "cmake/mingw-$target.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2
  echo "== Windows $target: tests"
  ctest --test-dir "$build" --output-on-failure
  cmake --build "$build" --target package >/dev/null
  zip=$(ls "$build"/morvane-*-windows-"$target".zip)
  entries=$(cmake -E tar tf "$zip")
  for entry in bin/morvane.exe bin/morvane-portable.exe bin/morvane-perft.exe bin/morvane-bench.exe README.md LICENSE; do
    grep -qx "$entry" <<<"$entries" || { echo "$zip lacks $entry"; exit 1; }
  done
  echo "$zip"
done

bash tests/windows/run_windows_32bit.sh
