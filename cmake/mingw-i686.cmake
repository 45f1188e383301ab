# 32-bit Windows (package g++-mingw-w64-i686). No emulator is set: the machines this is
# built on cannot run 32-bit programs, so ctest checks the imports only, and
# tests/windows/run_windows_32bit.sh runs the engine under Wine's 32-bit loader in qemu-i386.
set(MORVANE_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
