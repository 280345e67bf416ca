/*
 * Reads whole pseudo files, whose size cannot be known in advance, by growing a string 4096 bytes
 * at a time until read returns 0. It also trims white space from the ends of texts.
 */
#include "platform/sysinfo/PseudoFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace platform::sysinfo {

namespace {

// The largest content read; /proc/cpuinfo of a machine with a thousand processors stays well below it.
constexpr size_t kMaxFileSize = 16 * 1024 * 1024;  // bytes
// One read's share.
constexpr size_t kChunkSize = 4096;  // bytes

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

}  // namespace

int readPseudoFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    std::string content;
    int error = 0;
    for (;;) {
        // The limit is checked before each read, so content that reaches 16 MiB ends with EFBIG
        // even if the next read would have returned 0.
        if (content.size() >= kMaxFileSize) {
            error = EFBIG;
            break;
        }
        const size_t used = content.size();
        content.resize(used + kChunkSize);
        const ssize_t count = ::read(fd, &content[used], kChunkSize);
        if (count < 0) {
            if (errno == EINTR) {
                // An interrupted read transferred nothing, so the unused chunk is dropped and the
                // read is retried.
                content.resize(used);
                continue;
            }
            error = errno;
            break;
        }
        // Shrinks the string to the bytes actually read, so a short read leaves no zero padding.
        content.resize(used + static_cast<size_t>(count));
        if (count == 0) {
            break;
        }
    }
    ::close(fd);
    if (error == 0) {
        out = std::move(content);
    }
    return error;
}

std::string trimWhiteSpace(const std::string& text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace platform::sysinfo
