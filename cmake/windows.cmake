# The Windows build and its tests under Wine.
#
# Cross-built for Windows (mingw-w64-x86_64.cmake): GoogleTest is built from
# Debian's source package (googletest, in /usr/src/googletest) for the target,
# and the unit tests run under Wine through the toolchain's emulator.
#
# Built for Linux with QUORLE_CUT_WINDOWS_EXE naming a quorle_cut.exe: the
# end-to-end suite and the console test run against that .exe under Wine as
# e2e_windows and console_windows, with the same cases as against the Linux
# binary (e2e and console).

set(QUORLE_CUT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target when cross-compiling")
set(QUORLE_CUT_WINDOWS_EXE "" CACHE FILEPATH
    "A Windows quorle_cut.exe for the end-to-end suite to run under Wine")

if(BUILD_TESTING AND (CMAKE_CROSSCOMPILING_EMULATOR OR QUORLE_CUT_WINDOWS_EXE))
  find_program(QUORLE_CUT_WINE wine)
  if(NOT QUORLE_CUT_WINE)
    message(FATAL_ERROR
      "wine is not installed, so the Windows tests cannot run "
      "(Debian: apt-get install wine wine64). "
      "'cmake --workflow --preset windows' builds quorle_cut.exe without it.")
  endif()
  # Setting up a Wine prefix takes a while: done here once, so that no test
  # waits for it.
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh --init
                  RESULT_VARIABLE quorle_cut_wine_init)
  if(NOT quorle_cut_wine_init EQUAL 0)
    message(FATAL_ERROR "wine could not set up its prefix under build/")
  endif()
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING AND BUILD_TESTING)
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
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

if(NOT WIN32 AND BUILD_TESTING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME console COMMAND ${Python3_EXECUTABLE}
    ${PROJECT_SOURCE_DIR}/tests/console_test.py $<TARGET_FILE:quorle_cut>)
endif()

if(NOT WIN32 AND BUILD_TESTING AND QUORLE_CUT_WINDOWS_EXE)
  add_test(NAME console_windows COMMAND ${Python3_EXECUTABLE}
    ${PROJECT_SOURCE_DIR}/tests/console_test.py
    --runner ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh --end-key ctrl-z
    --raw-terminal ${QUORLE_CUT_WINDOWS_EXE})
  set_tests_properties(console_windows PROPERTIES
    REQUIRED_FILES ${QUORLE_CUT_WINDOWS_EXE})
  add_test(NAME e2e_windows COMMAND e2e_tests)
  set_tests_properties(e2e_windows PROPERTIES ENVIRONMENT
    "QUORLE_CUT_BINARY=${QUORLE_CUT_WINDOWS_EXE};QUORLE_CUT_RUNNER=${CMAKE_CURRENT_LIST_DIR}/wine-run.sh"
    REQUIRED_FILES ${QUORLE_CUT_WINDOWS_EXE})
endif()
