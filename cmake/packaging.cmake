# What `cmake --install` puts where, and the packages CPack makes from it: a .zip for each
# Windows target, a .deb and a .tar.gz for Linux. Every package carries the licence.
set(morvane_programs morvane morvane-perft morvane-bench)
if(TARGET morvane-portable)
  list(APPEND morvane_programs morvane-portable)
endif()

set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "Morvane developers")
set(CPACK_PACKAGE_CONTACT "Morvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for the Universal Chess Interface (UCI)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
# The README's longer sections, its links relative to it.
file(GLOB morvane_doc_pages ${PROJECT_SOURCE_DIR}/doc/*.md)

if(WIN32)
  # The zip has no top folder: unpacked, it gives bin\ with the programs, and the README
  # (its pages in doc\) and LICENSE beside it.
  set(MORVANE_INSTALL_BINDIR bin)
  install(TARGETS ${morvane_programs} RUNTIME DESTINATION ${MORVANE_INSTALL_BINDIR})
  install(FILES README.md LICENSE DESTINATION .)
  install(FILES ${morvane_doc_pages} DESTINATION doc)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME windows-x86_64)
  else()
    set(CPACK_SYSTEM_NAME windows-i686)
  endif()
  include(CPack)
  return()
endif()

# Linux, laid out as Debian lays out a game: the programs in games/ (/usr/games in the
# package), a manual page in section 6 for each, and the documentation with the
# copyright file and a gzipped changelog.
set(MORVANE_INSTALL_BINDIR games)
install(TARGETS ${morvane_programs} RUNTIME DESTINATION ${MORVANE_INSTALL_BINDIR})

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^morvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins '${changelog_head}', not version ${PROJECT_VERSION}")
endif()

# Debian wants manual pages and changelogs compressed at the highest level and without a
# time stamp, so that a rebuild gives the same bytes.
find_program(MORVANE_GZIP gzip REQUIRED)
set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
set(compressed)
# The engine's page names the portable engine only where the build makes one.
if(TARGET morvane-portable)
  set(MORVANE_MAN_NAMES "morvane, morvane-portable")
  set(MORVANE_MAN_PORTABLE_SYNOPSIS ".br\n.B morvane-portable")
  set(MORVANE_MAN_PORTABLE_DESCRIPTION [[.PP
.B morvane-portable
is the same engine built for every x86-64 processor.
.B morvane
itself needs a processor with the x86-64-v2 instructions (POPCNT, SSE4.2);
on an older processor it writes one line naming the missing instruction and
.B morvane-portable
and exits, and the GUI should be given
.B morvane-portable
instead.]])
else()
  set(MORVANE_MAN_NAMES morvane)
  set(MORVANE_MAN_PORTABLE_SYNOPSIS [[.\" no portable engine in this build]])
  set(MORVANE_MAN_PORTABLE_DESCRIPTION [[.\" no portable engine in this build]])
endif()
foreach(page morvane morvane-perft morvane-bench)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.6.in ${doc_dir}/${page}.6 @ONLY)
  list(APPEND compressed ${doc_dir}/${page}.6)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${doc_dir}/changelog COPYONLY)
list(APPEND compressed ${doc_dir}/changelog)
set(compressed_outputs)
foreach(file ${compressed})
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${MORVANE_GZIP} -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND compressed_outputs ${file}.gz)
endforeach()
set(man_pages ${doc_dir}/morvane.6.gz ${doc_dir}/morvane-perft.6.gz ${doc_dir}/morvane-bench.6.gz)
if(TARGET morvane-portable)
  # The portable engine shares the engine's page.
  add_custom_command(OUTPUT ${doc_dir}/morvane-portable.6.gz
    COMMAND ${CMAKE_COMMAND} -E create_symlink morvane.6.gz ${doc_dir}/morvane-portable.6.gz
    VERBATIM)
  list(APPEND compressed_outputs ${doc_dir}/morvane-portable.6.gz)
  list(APPEND man_pages ${doc_dir}/morvane-portable.6.gz)
endif()
add_custom_target(morvane_documents ALL DEPENDS ${compressed_outputs})

install(FILES ${man_pages} DESTINATION share/man/man6)
install(FILES README.md packaging/copyright ${doc_dir}/changelog.gz DESTINATION share/doc/morvane)
install(FILES ${morvane_doc_pages} DESTINATION share/doc/morvane/doc)
# Only in the package whose checker reads them, and the licence file only in the tarball:
# the .deb carries the licence in its copyright file, as Debian wants.
set(lintian_overrides ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)
if(CMAKE_EXE_LINKER_FLAGS MATCHES "-static-pie")
  file(READ ${lintian_overrides} common)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-static static)
  set(lintian_overrides ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides)
  file(CONFIGURE OUTPUT ${lintian_overrides} CONTENT "${common}${static}" @ONLY)
endif()
install(FILES ${lintian_overrides} DESTINATION share/lintian/overrides RENAME morvane
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES LICENSE DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator.cmake)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  # Named for what it runs on; without this the tarball would say only "Linux", as the
  # x86-64 one does, and the .deb would take the build machine's architecture.
  set(CPACK_SYSTEM_NAME linux-aarch64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# CPack puts the summary above this as the synopsis.
set(portable_text)
if(TARGET morvane-portable)
  set(portable_text "morvane-portable, the same engine for x86-64 processors
without the x86-64-v2 instructions (POPCNT, SSE4.2) that morvane needs, and ")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Morvane is a single-threaded chess engine. It has no board or window of its
own: a chess GUI or tournament manager starts it and talks to it over the
Universal Chess Interface (UCI), writing commands to its standard input and
reading its analysis and moves from its standard output. Add /usr/games/morvane
to the GUI as a UCI engine.

The package also holds ${portable_text}two
tools: morvane-perft, which counts the nodes of the legal move tree, and
morvane-bench, a fixed-depth search benchmark.")
# The dependencies on the C and C++ run-time libraries, as the binaries need them. A cross
# build's programs are linked statically: they depend on nothing.
find_program(MORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MORVANE_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
