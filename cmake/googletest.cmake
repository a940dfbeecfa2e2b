# GoogleTest for the tests: Debian's package (libgtest-dev) on the build
# machine; when cross-compiling for Windows (mingw-w64-x86_64.cmake), built
# for the target from Debian's source package (googletest, in
# /usr/src/googletest). Either way the tests link GTest::gtest_main.
set(QUORLE_CUT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target when cross-compiling")

if(WIN32 AND CMAKE_CROSSCOMPILING)
  if(NOT EXISTS ${QUORLE_CUT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR
      "GoogleTest sources not found in ${QUORLE_CUT_GOOGLETEST_SOURCE} "
      "(Debian: apt-get install googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest is not ours: it is built without our warning options.
  get_directory_property(quorle_cut_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory(${QUORLE_CUT_GOOGLETEST_SOURCE}
                   ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${quorle_cut_options}")
  # Newer GoogleTest sources name their targets so themselves.
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
