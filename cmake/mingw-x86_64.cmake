# 64-bit Windows (package g++-mingw-w64-x86-64). Where Wine's 64-bit loader is installed,
# the tests run the .exe files under it.
set(MORVANE_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
find_program(MORVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MORVANE_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_WINE64})
endif()
