# Instrumented builds, chosen by cache variables (see CMakePresets.json):
#   QUORLE_CUT_SANITIZE  every target with AddressSanitizer and
#                        UndefinedBehaviorSanitizer; the first report ends
#                        the process with a failure.
#   QUORLE_CUT_FUZZ      the same, plus libFuzzer's coverage instrumentation
#                        (clang only); the fuzz targets in fuzz/ link libFuzzer.
option(QUORLE_CUT_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(QUORLE_CUT_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

set(QUORLE_CUT_SANITIZER_FLAGS
  -fsanitize=address,undefined
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)

if(QUORLE_CUT_SANITIZE OR QUORLE_CUT_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "QUORLE_CUT_SANITIZE and QUORLE_CUT_FUZZ need gcc or clang")
  endif()
  add_compile_options(${QUORLE_CUT_SANITIZER_FLAGS})
  add_link_options(${QUORLE_CUT_SANITIZER_FLAGS})
endif()

if(QUORLE_CUT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORLE_CUT_FUZZ needs clang (set CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
