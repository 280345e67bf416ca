/*
 * Keeps one process-wide pair of root paths in a lazily built static that sysfsRoot and procfsRoot
 * read under its mutex. ScopedFileSystemRoots swaps new paths in under the same lock and restores
 * the saved ones when destroyed, so nested scopes must end in reverse order.
 */
#include "platform/sysinfo/FileSystemRoots.h"

#include <mutex>
#include <utility>

namespace platform::sysinfo {

namespace {

struct Roots {
    std::mutex lock;  // guards both paths
    std::string sysfs = "/sys";
    std::string procfs = "/proc";
};

Roots& roots() {
    // A function-local static is built on first use, with thread-safe initialization.
    static Roots instance;
    return instance;
}

}  // namespace

std::string sysfsRoot() {
    std::lock_guard<std::mutex> guard(roots().lock);
    return roots().sysfs;
}

std::string procfsRoot() {
    std::lock_guard<std::mutex> guard(roots().lock);
    return roots().procfs;
}

ScopedFileSystemRoots::ScopedFileSystemRoots(std::string sysfs, std::string procfs) {
    std::lock_guard<std::mutex> guard(roots().lock);
    previousSysfs_ = std::exchange(roots().sysfs, std::move(sysfs));
    previousProcfs_ = std::exchange(roots().procfs, std::move(procfs));
}

ScopedFileSystemRoots::~ScopedFileSystemRoots() {
    std::lock_guard<std::mutex> guard(roots().lock);
    roots().sysfs = std::move(previousSysfs_);
    roots().procfs = std::move(previousProcfs_);
}

}  // namespace platform::sysinfo
