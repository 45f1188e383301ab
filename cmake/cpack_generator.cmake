# Read by cpack once per Linux package it makes: the files every package holds (the
# unnamed install component), and those of one package alone (packaging.cmake).
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 morvane_build_dir)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${morvane_build_dir};morvane;Unspecified;/;${morvane_build_dir};morvane;deb;/")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${morvane_build_dir};morvane;Unspecified;/;${morvane_build_dir};morvane;tarball;/")
endif()
