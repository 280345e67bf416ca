#include "sockets/jinet/utility/JRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fd/Descriptor.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

using platform::fd::Descriptor;

QDResult readRegularFile(const QDString& path, size_t maxBytes, std::string& text, uint64_t& size) {
    text.clear();
    size = 0;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENXIO) {
            return QD_ERROR_OCCURRED(QDError::eNotFound);
        }
        return QD_ERROR_RETURNED(qdResultFromErrno("open()", errno));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("fstat()", errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    size = static_cast<uint64_t>(status.st_size);
    text.resize(static_cast<size_t>(std::min<uint64_t>(size, maxBytes)));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::read(file.get(), &text[done], text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int error = errno;
            text.clear();
            return QD_ERROR_RETURNED(qdResultFromErrno("read()", error));
        }
        if (count == 0) {
            break;
        }
        done += static_cast<size_t>(count);
    }
    text.resize(done);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
