# Run by ctest (see QdTestSuites.cmake): lists the suites of QD_SUITES_PROGRAM into QD_SUITES_LIST when
# that list is missing or older than the program, then declares its tests.
if(NOT EXISTS "${QD_SUITES_PROGRAM}")
  # A test that fails and says why, rather than no test at all.
  add_test("${QD_SUITES_PREFIX}.NOT_BUILT" "${QD_SUITES_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${QD_SUITES_LIST}" OR "${QD_SUITES_PROGRAM}" IS_NEWER_THAN "${QD_SUITES_LIST}")
  execute_process(COMMAND "${QD_SUITES_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${QD_SUITES_PROGRAM} failed (${result}):\n${listing}${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(declarations "")
  foreach(line IN LISTS lines)
    # A suite's line is its name and a dot, then a comment for typed suites; test lines are indented.
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      set(test "${QD_SUITES_PREFIX}.${CMAKE_MATCH_1}")
      string(APPEND declarations
             "add_test([==[${test}]==] [==[${QD_SUITES_PROGRAM}]==] [==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n")
      if(QD_SUITES_LABELS)
        string(APPEND declarations "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${QD_SUITES_LABELS}]==])\n")
      endif()
    endif()
  endforeach()
  # Written aside and renamed, so that a second ctest starting at the same time reads a whole list.
  string(RANDOM LENGTH 8 suffix)
  file(WRITE "${QD_SUITES_LIST}.${suffix}" "${declarations}")
  file(RENAME "${QD_SUITES_LIST}.${suffix}" "${QD_SUITES_LIST}")
endif()
include("${QD_SUITES_LIST}")
