#include "platform/network/HostName.h"

#include <unistd.h>

#include <cerrno>

namespace platform::network {

namespace {

// Linux allows host names of 64 bytes (HOST_NAME_MAX) and the terminator.
constexpr size_t kHostNameSize = 65;  // bytes

}  // namespace

int readHostName(std::string& out) {
    char name[kHostNameSize] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        return errno;
    }
    out = name;
    return 0;
}

}  // namespace platform::network
