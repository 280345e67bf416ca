#include "tests/support/FixedPortLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qdtest {
namespace {

// One name for every checkout, so that tests of different checkouts take turns too.
std::string lockPath() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/qdtest-fixed-ports.lock";
}

}  // namespace

FixedPortLock::FixedPortLock() : fd_(::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ < 0) {
        std::perror("FixedPortLock: open");
        std::abort();
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            std::perror("FixedPortLock: flock");
            std::abort();
        }
    }
}

FixedPortLock::~FixedPortLock() {
    ::close(fd_);
}

}  // namespace qdtest
