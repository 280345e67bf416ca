/*
 * Thin wrappers over mkdtemp, std::filesystem and file streams that report failure as false
 * instead of throwing.
 */
#include "tests/support/TemporaryFiles.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qdtest {

bool makeTemporaryFolder(const std::string& prefix, std::string& folder) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the XXXXXX in place, e.g.
    // "/tmp/qd-squid-XXXXXX" becomes "/tmp/qd-squid-" plus six characters.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    folder = pattern;
    return true;
}

void removeTemporaryFolder(const std::filesystem::path& folder) {
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

bool writeTextFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A stream that failed to open or to write makes flush answer false.
    return static_cast<bool>(file.flush());
}

bool readTextFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Only a bad stream counts as failure, not reaching the end of the file.
    return !file.bad();
}

}  // namespace qdtest
