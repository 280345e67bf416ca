#include "platform/process/ExecutablePath.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/sysinfo/FileSystemRoots.h"

namespace platform::process {

int readExecutablePath(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return EINVAL;
    }
    const std::string link = sysinfo::procfsRoot() + "/self/exe";
    // readlink does not say whether it cut the path, so a path that fills the buffer is taken as cut.
    const ssize_t length = ::readlink(link.c_str(), buffer, size);
    int error = 0;
    if (length < 0) {
        error = errno;
    } else if (static_cast<size_t>(length) >= size) {
        error = ENAMETOOLONG;
    }
    buffer[error == 0 ? static_cast<size_t>(length) : 0] = '\0';
    return error;
}

}  // namespace platform::process
