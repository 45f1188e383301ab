# 32-bit Windows (package g++-mingw-w64-i686). Built and linked only: the machines this
# is built on cannot run 32-bit programs, so no emulator is set and no test runs.
set(MORVANE_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
