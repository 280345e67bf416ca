# Rebuilds reuse earlier compilations through ccache when it is installed, unless the cache or the
# environment names a compiler launcher already. ccache takes a compilation that uses a precompiled
# header only when allowed to overlook the header's macros and time stamps, so it is started with that
# leniency (a normal variable: the launcher in the cache stays as given).
find_program(QD_CCACHE_PROGRAM ccache)
foreach(lang C CXX)
  if(NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER AND QD_CCACHE_PROGRAM)
    set(CMAKE_${lang}_COMPILER_LAUNCHER "${QD_CCACHE_PROGRAM}")
  endif()
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros
                                        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()
