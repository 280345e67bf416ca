# qd_add_module(<name> [APPLICATION] [DIRS <dir>...] [EXCLUDE_DIRS <dir>...] [INCLUDES <dir>...]
#               [DEPS <module>...] [LIBS <imported library>...] [TEST_LIBS <library>...])
#
# Declares one layer of the library as an OBJECT library built from every .cpp below the calling
# directory, or below the DIRS given relative to it, leaving out those below EXCLUDE_DIRS (a folder
# that another layer owns) and the colocated *_test.cpp files; and, when tests are on, its test programs
# (qd_add_test_programs) built from those test files and linked with TEST_LIBS as well (test helpers
# such as qd_test_support). An APPLICATION module serves the application only: it is listed in
# QD_APPLICATION_MODULES instead of QD_MODULES, so the shared library never takes its objects in.
#
# Layers are OBJECT libraries so that objects registering themselves at load time
# survive linking. CMake hands a consumer only the objects of the object libraries
# it links directly, so each module records its dependency closure and the test
# programs (and the shared library) link the whole closure.
function(qd_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "APPLICATION" "" "DIRS;EXCLUDE_DIRS;INCLUDES;DEPS;LIBS;TEST_LIBS")

  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(arg_DIRS)
    list(TRANSFORM arg_DIRS REPLACE "(.+)" "${CMAKE_CURRENT_SOURCE_DIR}/\\1/*.cpp" OUTPUT_VARIABLE patterns)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  foreach(dir IN LISTS arg_EXCLUDE_DIRS)
    # The folder as a literal prefix: its path may hold characters that a regular expression reads.
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" prefix "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
    list(FILTER sources EXCLUDE REGEX "^${prefix}")
  endforeach()
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")

  if(sources)
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${arg_INCLUDES})
    target_link_libraries(${name} PUBLIC ${arg_DEPS} ${arg_LIBS} PRIVATE qd_warnings)
    target_precompile_headers(${name} PRIVATE ${QD_PCH_HEADERS})
    qd_folder_unity(${name} "${sources}")
  else()
    # A layer whose first sources are still to come.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${arg_INCLUDES})
    target_link_libraries(${name} INTERFACE ${arg_DEPS} ${arg_LIBS})
  endif()

  set(closure ${name})
  foreach(dep IN LISTS arg_DEPS)
    get_property(dep_closure GLOBAL PROPERTY QD_MODULE_CLOSURE_${dep})
    list(APPEND closure ${dep_closure})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY QD_MODULE_CLOSURE_${name} ${closure})
  if(arg_APPLICATION)
    set_property(GLOBAL APPEND PROPERTY QD_APPLICATION_MODULES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY QD_MODULES ${name})
  endif()

  if(QD_BUILD_TESTS AND tests)
    qd_add_test_programs(${name} PREFIX ${name} SOURCES ${tests} LIBS ${closure} ${arg_TEST_LIBS})
  endif()
endfunction()

# The full object closure of a module, for programs that link it directly.
function(qd_module_closure out name)
  get_property(closure GLOBAL PROPERTY QD_MODULE_CLOSURE_${name})
  set(${out} ${closure} PARENT_SCOPE)
endfunction()
