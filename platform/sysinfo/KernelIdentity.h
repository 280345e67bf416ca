// The running kernel's release ("6.1.0-18-amd64") and build ("#1 SMP PREEMPT_DYNAMIC Debian ...") texts:
// sys/kernel/osrelease and sys/kernel/version under the procfs root of FileSystemRoots.h, or uname where
// procfs is not mounted. Stateless; safe on any thread.
#pragma once

#include <string>

namespace platform::sysinfo {

enum class KernelText { kRelease, kBuild };

// The text, without surrounding white space, into out. 0, or the errno of the failed read (out then
// untouched).
int readKernelIdentity(KernelText which, std::string& out);

}  // namespace platform::sysinfo
