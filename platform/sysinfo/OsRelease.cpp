#include "platform/sysinfo/OsRelease.h"

#include <sys/utsname.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform::sysinfo {

int readOsRelease(OsRelease& out) {
    struct utsname names {};
    if (::uname(&names) != 0) {
        return errno;
    }
    return parseOsRelease(names.release, out) ? 0 : EIO;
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
