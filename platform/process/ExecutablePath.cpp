#include "platform/process/ExecutablePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/sysinfo/FileSystemRoots.h"

namespace platform::process {

namespace {

// What the kernel appends to the link of a program whose file was removed or replaced while it runs, as a
// package upgrade does.
constexpr char kDeletedMark[] = " (deleted)";

// Cuts the kernel's mark from path (length bytes) unless a file of the marked name exists: the path then
// names the program installed in the running one's place, which is what a caller keeps or starts again.
void dropDeletedMark(char* path, size_t length) {
    const size_t markLength = sizeof(kDeletedMark) - 1;
    struct stat status {};
    if (length > markLength && std::strcmp(path + length - markLength, kDeletedMark) == 0 &&
        ::lstat(path, &status) != 0 && errno == ENOENT) {
        path[length - markLength] = '\0';
    }
}

}  // namespace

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
    if (error == 0) {
        dropDeletedMark(buffer, static_cast<size_t>(length));
    }
    return error;
}

}  // namespace platform::process
