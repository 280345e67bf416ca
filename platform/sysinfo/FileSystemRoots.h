// Where the layer finds the kernel's pseudo file systems: "/sys" and "/proc" unless a test points them
// at a fake tree. One process-wide pair of roots; reading them is safe on any thread, replacing them is
// meant for the start of a test, while no other thread reads facts through the layer.
#pragma once

#include <string>

namespace platform::sysinfo {

// The sysfs root, without a final "/".
std::string sysfsRoot();
// The procfs root, without a final "/".
std::string procfsRoot();

// Points both roots at other trees for its lifetime and puts the previous ones back at its end.
class ScopedFileSystemRoots {
public:
    ScopedFileSystemRoots(std::string sysfs, std::string procfs);
    ~ScopedFileSystemRoots();
    ScopedFileSystemRoots(const ScopedFileSystemRoots&) = delete;
    ScopedFileSystemRoots& operator=(const ScopedFileSystemRoots&) = delete;

private:
    std::string previousSysfs_;
    std::string previousProcfs_;
};

}  // namespace platform::sysinfo
