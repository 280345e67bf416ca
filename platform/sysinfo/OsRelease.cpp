/*
 * Turns the kernel release text into three numbers. readOsRelease fetches the text through
 * readKernelIdentity and maps a parse failure to EIO, while parseOsRelease reads up to three
 * dot-separated decimal numbers.
 */
#include "platform/sysinfo/OsRelease.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/sysinfo/KernelIdentity.h"

namespace platform::sysinfo {

int readOsRelease(OsRelease& out) {
    std::string release;
    if (int error = readKernelIdentity(KernelText::kRelease, release)) {
        return error;
    }
    return parseOsRelease(release.c_str(), out) ? 0 : EIO;
}

bool parseOsRelease(const char* release, OsRelease& out) {
    if (release == nullptr) {
        return false;
    }
    const char* at = release;
    const char* const end = release + std::strlen(release);
    uint32_t numbers[3] = {0, 0, 0};
    for (size_t index = 0; index < 3; ++index) {
        if (index > 0) {
            // Each later part needs a dot followed by a digit; otherwise parsing stops and the
            // remaining numbers stay 0, so "6.8-rc1" gives 6.8.0 and "6.x.1" gives 6.0.0.
            if (at == end || *at != '.' || at + 1 == end || *(at + 1) < '0' || *(at + 1) > '9') {
                break;
            }
            ++at;
        }
        auto [next, error] = std::from_chars(at, end, numbers[index]);
        if (error != std::errc()) {
            return false;
        }
        at = next;
    }
    out.major = numbers[0];
    out.minor = numbers[1];
    out.patch = numbers[2];
    return true;
}

}  // namespace platform::sysinfo
