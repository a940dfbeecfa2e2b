# The fault matrix: the built program run for real under the faults that
# Linux can produce (tests/fault_test.cc). And the fuzz targets (fuzz/).
if(BUILD_TESTING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(fault_tests tests/fault_test.cc)
  target_link_libraries(fault_tests PRIVATE GTest::gtest_main)
  add_test(NAME fault COMMAND fault_tests)
  set(QUORLE_CUT_FAULT_ENV "QUORLE_CUT_BINARY=$<TARGET_FILE:quorle_cut>")
  if(QUORLE_CUT_SANITIZE)
    # The sanitizers' own memory makes the peak memory checks meaningless.
    list(APPEND QUORLE_CUT_FAULT_ENV "QUORLE_CUT_SANITIZED=1")
  endif()
  set_tests_properties(fault PROPERTIES
    ENVIRONMENT "${QUORLE_CUT_FAULT_ENV}"
    TIMEOUT 900)
endif()

if(QUORLE_CUT_FUZZ)
  add_subdirectory(fuzz)
endif()
