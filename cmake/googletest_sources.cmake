# GoogleTest for a cross build (Windows, 64-bit ARM): Debian's sources (package googletest)
# built with the build's own compiler into static libraries, so that nothing need be
# installed for the target system. Sets morvane_googletest_found; without the sources, says
# in one line what to install and adds one test, named test_name, that fails with that line.
macro(morvane_googletest_from_sources test_name what)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(BUILD_SHARED_LIBS OFF)
    add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Its own sources' warnings under our flags are not ours to fix.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    set(morvane_googletest_found TRUE)
  else()
    set(line "${what} not configured: GoogleTest's sources not found (on Debian: apt-get install googletest)")
    message(NOTICE "${line}")
    add_test(NAME ${test_name} COMMAND sh -c "echo \"$0\"; exit 1" "${line}")
    set(morvane_googletest_found FALSE)
  endif()
endmacro()
