# What `cmake --install` puts where, and the packages CPack makes from it: a .zip for each
# Windows target, a .deb and a .tar.gz for Linux.
install(TARGETS morvane morvane-perft morvane-bench RUNTIME DESTINATION bin)

set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "Morvane developers")
set(CPACK_PACKAGE_CONTACT "Morvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morvane, a UCI chess engine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Unpacked, the zip holds bin/ with the three programs and the README beside it.
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME windows-x86_64)
  else()
    set(CPACK_SYSTEM_NAME windows-i686)
  endif()
else()
  install(FILES README.md DESTINATION share/doc/morvane)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # The dependencies on the C and C++ run-time libraries, as the binaries need them.
  find_program(MORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(MORVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
