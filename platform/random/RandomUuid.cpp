/*
 * Makes version 4 UUIDs from getrandom and formats them as upper-case hexadecimal text.
 * makeRandomUuid fills sixteen bytes and stamps the version and variant bits, uuidText formats any
 * UUID, and makeRandomUuidText chains the two.
 */
#include "platform/random/RandomUuid.h"

#include <sys/random.h>

#include <cerrno>

namespace platform::random {

int makeRandomUuid(Uuid& out) {
    Uuid bytes{};
    size_t filled = 0;
    // getrandom may return fewer bytes than asked or fail with EINTR, so the loop resumes at
    // filled until all sixteen bytes are written; any other error returns at once and leaves out
    // unchanged.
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
    // Byte 6 keeps its low nibble and gets 4 as its high one, so 0xA7 becomes 0x47; byte 8 keeps
    // its low six bits and gets binary 10 on top, so 0xFF becomes 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    out = bytes;
    return 0;
}

std::string uuidText(const Uuid& uuid) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t index = 0; index < uuid.size(); ++index) {
        // A hyphen before bytes 4, 6, 8 and 10 splits the sixteen bytes 4, 2, 2, 2 and 6, which is
        // 8, 4, 4, 4 and 12 digits; with 32 digits that makes the 36 reserved characters.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        // High nibble first, so 0xC3 gives "C3".
        text += kDigits[uuid[index] >> 4];
        text += kDigits[uuid[index] & 0x0F];
    }
    return text;
}

std::optional<std::string> makeRandomUuidText() {
    Uuid uuid{};
    if (makeRandomUuid(uuid) != 0) {
        return std::nullopt;
    }
    return uuidText(uuid);
}

}  // namespace platform::random
