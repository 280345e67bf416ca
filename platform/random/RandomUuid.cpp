#include "platform/random/RandomUuid.h"

#include <sys/random.h>

#include <cerrno>

namespace platform::random {

int makeRandomUuid(Uuid& out) {
    Uuid bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        filled += static_cast<size_t>(count);
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    out = bytes;
    return 0;
}

}  // namespace platform::random
