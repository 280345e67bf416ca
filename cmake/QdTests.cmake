# qd_add_test_programs(<name> PREFIX <prefix> SOURCES <file>... LIBS <library>...)
#
# The GoogleTest programs of one layer, linked with LIBS. ctest runs each suite as one test named
# "<prefix>.<suite>" (qd_add_test_suites), but the desktop tests one by one as "<prefix>.<suite>.<test>":
#   <name>_tests              every test file but the concurrency and secrets ones;
#   <name>_concurrency_tests  the files named *_concurrency_test.cpp, which hold the suites named
#                             *Concurrency* and nothing else; their suites carry the ctest label
#                             "concurrency" and are the ones run under ThreadSanitizer;
#   <name>_secrets_tests      the files named *_secrets_test.cpp, which start a session bus with a keyring
#                             daemon of their own; their suites carry the ctest label "secrets";
#   <name>_gui_tests          the files named *_gui_test.cpp, which need a desktop: each test runs on a
#                             virtual display and session bus of its own (qd_gui_launcher) and carries
#                             the ctest label "gui".
# With QD_CONCURRENCY_ONLY only the concurrency programs are declared.
function(qd_add_test_programs name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "SOURCES;LIBS")
  set(concurrency ${arg_SOURCES})
  set(secrets ${arg_SOURCES})
  set(gui ${arg_SOURCES})
  set(plain ${arg_SOURCES})
  list(FILTER concurrency INCLUDE REGEX "_concurrency_test\\.cpp$")
  list(FILTER secrets INCLUDE REGEX "_secrets_test\\.cpp$")
  list(FILTER gui INCLUDE REGEX "_gui_test\\.cpp$")
  list(FILTER plain EXCLUDE REGEX "_(concurrency|secrets|gui)_test\\.cpp$")

  if(plain AND NOT QD_CONCURRENCY_ONLY)
    _qd_test_program(${name}_tests ${arg_PREFIX} "" "${plain}" "${arg_LIBS}")
  endif()
  if(secrets AND NOT QD_CONCURRENCY_ONLY)
    _qd_test_program(${name}_secrets_tests ${arg_PREFIX} secrets "${secrets}" "${arg_LIBS}")
  endif()
  if(gui AND NOT QD_CONCURRENCY_ONLY)
    _qd_test_program(${name}_gui_tests ${arg_PREFIX} gui "${gui}" "${arg_LIBS}")
  endif()
  if(concurrency)
    _qd_test_program(${name}_concurrency_tests ${arg_PREFIX} concurrency "${concurrency}" "${arg_LIBS}")
    set_property(GLOBAL APPEND PROPERTY QD_CONCURRENCY_PROGRAMS ${name}_concurrency_tests)
  endif()
endfunction()

# The target that owns the test programs' precompiled header; they reuse it, so their code generation
# flags must stay the same as its own (GCC refuses a header built with others, and the -Winvalid-pch
# CMake adds makes that refusal fail the build instead of silently compiling without it).
function(_qd_test_pch_target)
  if(TARGET qd_test_pch)
    return()
  endif()
  set(source "${PROJECT_BINARY_DIR}/qd_test_pch.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "")
  add_library(qd_test_pch OBJECT "${source}")
  target_link_libraries(qd_test_pch PRIVATE qd_warnings GTest::gmock GTest::gtest)
  target_precompile_headers(qd_test_pch PRIVATE ${QD_TEST_PCH_HEADERS})
  _qd_test_code_generation(qd_test_pch)
endfunction()

# Code generation settings shared by the test programs and their precompiled header. Test programs are
# linked as plain executables (below), so their own code needs no position independence.
function(_qd_test_code_generation target)
  set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE OFF)
endfunction()

function(_qd_test_program program prefix label sources libs)
  _qd_test_pch_target()
  add_executable(${program} ${sources})
  qd_folder_unity(${program} "${sources}")
  target_link_libraries(${program} PRIVATE ${libs} qd_warnings GTest::gmock GTest::gtest_main)
  target_precompile_headers(${program} REUSE_FROM qd_test_pch)
  _qd_test_code_generation(${program})
  # ctest starts the program once for each test. Position independent, an AddressSanitizer program
  # spends about half of that start relocating the sanitizer's records of its globals; a plain
  # executable has them resolved by the linker.
  target_link_options(${program} PRIVATE -no-pie)
  if(label STREQUAL "gui")
    # Each desktop test gets a desktop of its own, so these run one test per start. GoogleTest's
    # discovery lists and runs them through the program's emulator.
    qd_gui_launcher(launcher)
    set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
    # The toolkit and X libraries keep caches for the life of the process on purpose.
    gtest_discover_tests(${program} TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                         PROPERTIES LABELS gui ENVIRONMENT "LSAN_OPTIONS=suppressions=${QD_GUI_LSAN_SUPPRESSIONS}")
  else()
    qd_add_test_suites(${program} PREFIX "${prefix}" LABELS ${label})
  endif()
endfunction()

# The command that runs a desktop test: a virtual X display and a private session bus of its own.
set(QD_GUI_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/lsan-gui.supp")
set(QD_GUI_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/virtual-desktop.sh")
function(qd_gui_launcher out)
  set(${out} ${QD_GUI_LAUNCHER} PARENT_SCOPE)
endfunction()

# qd_add_gui_test(<name> COMMAND <command>...): a test that is no GoogleTest program (a Python suite, say)
# run on a desktop of its own like the *_gui_test.cpp programs, with the label "gui" and the shared leak
# suppressions. Its time-out only bounds a hang: the harness waits for conditions, never for a time. Never
# declared in the ThreadSanitizer build, whose programs a desktop test could not start anyway.
set(QD_GUI_TEST_TIMEOUT_S 300)
function(qd_add_gui_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
  if(QD_CONCURRENCY_ONLY)
    return()
  endif()
  qd_gui_launcher(launcher)
  add_test(NAME ${name} COMMAND ${launcher} ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT ${QD_GUI_TEST_TIMEOUT_S}
                       ENVIRONMENT "LSAN_OPTIONS=suppressions=${QD_GUI_LSAN_SUPPRESSIONS}")
endfunction()

# With QD_CONCURRENCY_ONLY (the ThreadSanitizer build) the default target builds the concurrency test
# programs and only what they link: every other target of the tree leaves "all".
function(qd_build_only_concurrency_programs)
  get_property(programs GLOBAL PROPERTY QD_CONCURRENCY_PROGRAMS)
  set(folders "${PROJECT_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT target IN_LIST programs)
        set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL ON)
      endif()
    endforeach()
  endwhile()
endfunction()
