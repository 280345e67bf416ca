// A file in memory that a fuzz target fills with its input and hands to code that reads a path: one
// regular file for the whole run, rewritten for each input and reached as /proc/self/fd/<n>, so that
// no input touches the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"

namespace fuzz {

class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) { check(fd_ >= 0, "memfd_create failed"); }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The file holds exactly the bytes afterwards.
    void write(const uint8_t* data, size_t size) {
        check(::ftruncate(fd_, 0) == 0, "ftruncate failed");
        size_t done = 0;
        while (done < size) {
            const ssize_t count = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            check(count > 0, "pwrite failed");
            done += static_cast<size_t>(count);
        }
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace fuzz
