# Windows programs run under Wine, through wine-run.sh: the cross-built unit
# tests (as the toolchain's emulator, see mingw-w64-x86_64.cmake) and the
# end-to-end and console tests pointed at a quorle_cut.exe. Included where
# such tests are registered: Wine must be installed, and its prefix is set up
# here once, so that no test waits for it.
set(QUORLE_CUT_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

find_program(QUORLE_CUT_WINE wine)
if(NOT QUORLE_CUT_WINE)
  message(FATAL_ERROR
    "wine is not installed, so the Windows tests cannot run "
    "(Debian: apt-get install wine wine64). "
    "'cmake --workflow --preset windows' builds quorle_cut.exe without it.")
endif()
execute_process(COMMAND ${QUORLE_CUT_WINE_RUN} --init
                RESULT_VARIABLE quorle_cut_wine_init)
if(NOT quorle_cut_wine_init EQUAL 0)
  message(FATAL_ERROR "wine could not set up its prefix under build/")
endif()
