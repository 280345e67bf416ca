/*
 * Opens the file without blocking, refusing a final link when asked, checks on the descriptor that
 * it is a regular file within the limit, then reads 4096-byte chunks until end of file, checking
 * the limit again after each.
 */
#include "platform/fd/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fd/Descriptor.h"

namespace platform::fd {

namespace {

// One read's share.
constexpr size_t kChunkSize = 4096;  // bytes

}  // namespace

int readRegularFile(const std::string& path, size_t maxSize, LinkAtName links, std::string& out) {
    // O_NONBLOCK keeps open from waiting for a FIFO's writer; the type is then checked on the
    // opened descriptor, not on the path.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == LinkAtName::kRefuse ? O_NOFOLLOW : 0);
    Descriptor file(::open(path.c_str(), flags));
    if (file.get() < 0) {
        return errno;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode)) {
        return EINVAL;
    }
    if (static_cast<unsigned long long>(status.st_size) > maxSize) {
        return EFBIG;
    }
    // The size may change while the file is read: the limit holds for what is read too.
    std::string content;
    for (;;) {
        const size_t used = content.size();
        content.resize(used + kChunkSize);
        const ssize_t count = ::read(file.get(), &content[used], kChunkSize);
        if (count < 0) {
            content.resize(used);
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        content.resize(used + static_cast<size_t>(count));
        if (count == 0) {
            break;
        }
        // With maxSize 10 and a file grown to 12 bytes since fstat, the first read gets 12 bytes
        // and this answers EFBIG.
        if (content.size() > maxSize) {
            return EFBIG;
        }
    }
    out = std::move(content);
    return 0;
}

}  // namespace platform::fd
