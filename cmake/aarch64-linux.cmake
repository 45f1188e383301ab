# 64-bit ARM Linux (package g++-aarch64-linux-gnu): one self-contained file per program,
# linked statically and position-independent, that runs on any aarch64 Linux (Raspberry Pi
# with a 64-bit system, ARM servers and laptops) and that Android apps can load as an
# engine. -static-pie rather than -static: Android's loader and Debian's package checker
# both expect a position-independent executable.
# Where qemu-user is installed, the tests run the programs under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every object position-independent (the libraries too: they end up in the programs).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-pie")

find_program(MORVANE_QEMU_AARCH64 qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(MORVANE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_QEMU_AARCH64})
endif()
