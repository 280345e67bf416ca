#include "qdrt/core/QDSourceLocation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The ", file:line" part, terminator included.
constexpr size_t kSuffixLimit = 256;

}  // namespace

QDShortString qdFormatSourceLocation(const char* function, const char* file, uint32_t line) {
    const char* path = file != nullptr ? file : "";
    const char* slash = strrchr(path, '/');
    const char* baseName = slash != nullptr ? slash + 1 : path;

    char suffix[kSuffixLimit];
    int reported = snprintf(suffix, sizeof suffix, ", %s:%d", baseName, static_cast<int>(line));
    size_t suffixLength = reported < 0 ? 0 : strnlen(suffix, sizeof suffix - 1);
    // The base name starts after the comma and the blank; only its own letters are lowered.
    size_t baseEnd = std::min(2 + strlen(baseName), suffixLength);
    for (size_t i = 2; i < baseEnd; ++i) {
        if (suffix[i] >= 'A' && suffix[i] <= 'Z') {
            suffix[i] = static_cast<char>(suffix[i] - 'A' + 'a');
        }
    }

    QDShortString location(function);
    // A function text too close to the length limit leaves no room: the location is then that text alone.
    (void)location.append(suffix, static_cast<uint16_t>(suffixLength));
    return location;
}
