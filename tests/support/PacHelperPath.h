// Where the build tree keeps the proxy-script helper program: "libexec/pacrunner" in the nearest
// folder above the running test program that has one. Test code only.
#pragma once

#include <string>

namespace qdtest {

// The helper's absolute path; empty when no folder above the program holds it.
std::string pacHelperPath();

}  // namespace qdtest
