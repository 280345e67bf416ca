// The version of the running operating system as three numbers, taken from the kernel's release text
// (such as "6.1.0-18-amd64"): sys/kernel/osrelease under the procfs root of FileSystemRoots.h, or uname
// where procfs is not mounted. Stateless; safe on any thread.
#pragma once

#include <cstdint>

namespace platform::sysinfo {

struct OsRelease {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

// The running kernel's release into out. 0; the errno of the failed read; EIO for a release text that
// does not begin with a number. out is untouched on failure.
int readOsRelease(OsRelease& out);

// The leading "major[.minor[.patch]]" of a release text; numbers that are missing are 0 and whatever follows
// the third is ignored. False, out untouched, when the text does not begin with a decimal number or a
// number does not fit in 32 bits.
bool parseOsRelease(const char* release, OsRelease& out);

}  // namespace platform::sysinfo
