# Headers compiled once per target instead of once per source file: the standard headers most of our
# sources include (the string class alone brings <locale>), and for the test programs GoogleTest and
# GoogleMock, which were most of a test file's compile time.
set(QD_PCH_HEADERS
    <algorithm> <atomic> <cstdint> <cstring> <functional> <list> <locale> <map> <memory> <mutex> <string>
    <utility> <vector>)
set(QD_TEST_PCH_HEADERS ${QD_PCH_HEADERS} <thread> <gmock/gmock.h> <gtest/gtest.h>)

# clang writes the header files' time stamps into a precompiled header unless told not to, which would
# make every compilation using it new to ccache.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
