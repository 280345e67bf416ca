# qd_add_test_suites(<program> PREFIX <prefix> [LABELS <label>...])
#
# Declares one ctest test per GoogleTest suite of <program>, named "<prefix>.<suite>" and run as
# "<program> --gtest_filter=<suite>.*". A sanitizer build spends most of its test time starting and
# tearing down its programs (mapping shadow memory, registering globals, the leak check at exit), so
# the program starts once per suite rather than once per test. The suites are listed when ctest starts,
# again whenever the program is newer than the list.
set(QD_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QdTestSuitesList.cmake")

function(qd_add_test_suites program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "LABELS")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QD_SUITES_PROGRAM [==[$<TARGET_FILE:${program}>]==])
set(QD_SUITES_PREFIX [==[${arg_PREFIX}]==])
set(QD_SUITES_LABELS [==[${arg_LABELS}]==])
set(QD_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake]==])
include([==[${QD_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
