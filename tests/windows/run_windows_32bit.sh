#!/usr/bin/env bash
# The 32-bit Windows engine, run and tested. These machines cannot execute 32-bit programs,
# but a user-mode emulator (qemu-i386) can run Debian's 32-bit Wine loader, and through it
# the i686 morvane.exe. The session driver is the 64-bit one, under Wine's 64-bit loader:
# it starts the 32-bit engine with CreatePipe and CreateProcess as a GUI would, and Wine
# starts a 32-bit child by executing the file "wine" beside the 64-bit loader, which here
# is a script that hands it to the emulator. One session, one emulated start-up (about a
# minute): the depth-6 lines equal to the Linux build's, Hash 1024, stop, quit.
# run_windows.sh installs the packages and calls this after both Windows builds; alone,
# it brings the builds it needs up to date first.
set -euo pipefail
cd "$(dirname "$0")/../.."

for need in /usr/lib/wine/wine /usr/lib/wine/wine64 /usr/lib/wine/wineserver; do
  [ -x "$need" ] || { echo "$need is missing: run tests/windows/run_windows.sh" >&2; exit 1; }
done
command -v qemu-i386 >/dev/null || { echo "qemu-i386 is missing: run tests/windows/run_windows.sh" >&2; exit 1; }

# The three programs: the Linux engine for the reference lines, the 32-bit engine, the
# 64-bit driver.
if [ -f build/CMakeCache.txt ]; then
  cmake --build build -j2 --target morvane >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j2 --target morvane >/dev/null
fi
for target in x86_64 i686; do
  cmake -S . -B "build-windows-$target" --toolchain "cmake/mingw-$target.cmake" -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli >/dev/null
done
cmake --build build-windows-i686 -j2 --target morvane >/dev/null
cmake --build build-windows-x86_64 -j2 --target morvane_windows_32bit_session >/dev/null

# Everything of this stage lives in build-wine32/: a Wine prefix of its own, the loader
# folder, and the folder the session runs in.
root="$PWD/build-wine32"
export WINEPREFIX="$root/prefix"
export WINEDEBUG=-all
# The 32-bit loader must not execute itself again (to reserve its memory): the kernel
# would refuse the 32-bit file.
export WINELOADERNOEXEC=1

# Wine finds its libraries, its data and the other loader relative to the loader it runs
# as: a copy of the 64-bit loader in lib/wine/ with lib/ and share/ mirrored, and "wine"
# beside it the script that runs the real 32-bit loader under the emulator.
mkdir -p "$root/lib/wine" "$root/run"
cmp -s /usr/lib/wine/wine64 "$root/lib/wine/wine64" || cp -f /usr/lib/wine/wine64 "$root/lib/wine/wine64"
ln -sfn /usr/lib/wine/wineserver "$root/lib/wine/wineserver"
ln -sfn /usr/lib/x86_64-linux-gnu "$root/lib/x86_64-linux-gnu"
ln -sfn /usr/share "$root/share"
# The address space the emulator reserves for its guest is given, not left to qemu's
# default, which differs between machines: from about 2 GiB down Wine cannot map its
# shared user data (c0000018) and the engine never starts. Nearly the whole 4 GiB (less
# 64 KiB) starts it on every machine tried.
reserve=0xffff0000
cat >"$root/lib/wine/wine" <<EOF
#!/bin/sh
exec qemu-i386 -R $reserve -cpu max /usr/lib/wine/wine "\$@"
EOF
chmod +x "$root/lib/wine/wine"

# The prefix, made once by the 64-bit loader (about 20 s), leaves syswow64 empty; the
# 32-bit side needs the 32-bit Windows libraries there (Debian's libwine:i386 has them).
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Windows i686: making the Wine prefix"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wineserver -w  # the registry is written when the server ends
fi
kernel32=$(dpkg -L libwine:i386 | grep '/i386-windows/kernel32\.dll$')
i386_windows=$(dirname "$kernel32")
ln -sf "$i386_windows"/* "$WINEPREFIX/drive_c/windows/syswow64/"

# The reference: the Linux build's answer to the same first four lines.
printf 'uci\nisready\nposition startpos moves e2e4\ngo depth 6\n' | build/morvane >"$root/run/linux_transcript.txt"
cp build-windows-i686/morvane.exe build-windows-x86_64/tests/windows/morvane_windows_32bit_session.exe "$root/run/"

echo "== Windows i686: session through Windows pipes (emulated; the start-up takes a minute or more)"
started=$SECONDS
cd "$root/run"
MORVANE_LINUX_TRANSCRIPT=linux_transcript.txt timeout -k 10 1500 \
  "$root/lib/wine/wine64" morvane_windows_32bit_session.exe
echo "== Windows i686: session passed in $((SECONDS - started)) s"
