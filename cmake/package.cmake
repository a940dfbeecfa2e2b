# Packages made by cpack in the build folder from what install.cmake
# installs: a .deb on Linux, a .zip on Windows. Name, version and description
# come from project() and the lines below, so each is written once.

# A packager names themselves here (-DQUORLE_CUT_MAINTAINER="Name <address>");
# the default names the project, and its address (.invalid) reaches no one.
set(QUORLE_CUT_MAINTAINER
    "quorle_cut maintainers <maintainers@quorle-cut.invalid>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME quorle_cut)
set(CPACK_PACKAGE_VENDOR "quorle_cut maintainers")
set(CPACK_PACKAGE_CONTACT "${QUORLE_CUT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "quorle_cut cuts one text file into a numbered series of piece files. A new
piece begins at every line that contains a keyword, and every piece is wrapped
in the same header and footer text. The input file, the names of the pieces,
the keyword, the header and the footer come from the settings file
quorle_cut.ini in the working folder, or from questions on the console. Files
are read and written as DOS text files: CR LF line ends, Ctrl-Z as the end of
a file.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Everything in one folder, quorle_cut-<version>-win64/, named as the zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME quorle-cut)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORLE_CUT_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: computed from the binary by dpkg-shlibdeps (package dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The same sources give the same package, byte for byte: cpack reads
# reproducible.cmake first, which gives every file in the package the
# release's time (QUORLE_CUT_EPOCH, from the changelog), and again after the
# zip is made, to pack it anew in the order of its names.
configure_file(${PROJECT_SOURCE_DIR}/cmake/reproducible.cmake.in
               ${PROJECT_BINARY_DIR}/reproducible.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/reproducible.cmake)
if(WIN32)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/reproducible.cmake)
endif()

include(CPack)
