/*
 * Looks for an executable libexec/pacrunner in each folder above the running test program and
 * returns an empty path when there is none.
 */
#include "tests/support/PacHelperPath.h"

#include <unistd.h>

#include <climits>

namespace qdtest {

std::string pacHelperPath() {
    char self[PATH_MAX] = {};
    // readlink does not add a NUL, so the returned length bounds the copied text.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        return {};
    }
    std::string folder(self, static_cast<size_t>(length));
    // Tracing "/a/b/test", this tries "/a/b/libexec/pacrunner", then "/a/libexec/pacrunner", and
    // stops before the root.
    for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0;
         slash = folder.rfind('/')) {
        folder.resize(slash);
        const std::string candidate = folder + "/libexec/pacrunner";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace qdtest
