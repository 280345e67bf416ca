/*
 * Reads the kernel's release or build text from procfs, trimmed of white space, and falls back to
 * uname only when that file is absent.
 */
#include "platform/sysinfo/KernelIdentity.h"

#include <sys/utsname.h>

#include <cerrno>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/sysinfo/PseudoFile.h"

namespace platform::sysinfo {

int readKernelIdentity(KernelText which, std::string& out) {
    const char* leaf = which == KernelText::kRelease ? "/sys/kernel/osrelease" : "/sys/kernel/version";
    std::string text;
    const int error = readPseudoFile(procfsRoot() + leaf, text);
    if (error == 0) {
        out = trimWhiteSpace(text);
        return 0;
    }
    // Any failure other than a missing file is reported rather than hidden by uname.
    if (error != ENOENT) {
        return error;
    }
    struct utsname names {};
    if (::uname(&names) != 0) {
        return errno;
    }
    out = which == KernelText::kRelease ? names.release : names.version;
    return 0;
}

}  // namespace platform::sysinfo
