// A file descriptor closed when it goes, however the code that opened it ends.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace platform::fd {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes the one held, if any, and holds fd.
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Hands the one held over to the caller, who closes it from now on; -1 when none was held.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now: the errno of a failed close (which can report a failed write), or 0.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;  // -1: none
};

}  // namespace platform::fd
