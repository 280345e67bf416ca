# Rebuilds reuse earlier compilations through ccache when it is installed, unless the cache or the
# environment names a compiler launcher already.
find_program(QD_CCACHE_PROGRAM ccache)
if(QD_CCACHE_PROGRAM)
  foreach(lang C CXX)
    if(NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_${lang}_COMPILER_LAUNCHER})
      set(CMAKE_${lang}_COMPILER_LAUNCHER "${QD_CCACHE_PROGRAM}")
    endif()
  endforeach()
endif()
