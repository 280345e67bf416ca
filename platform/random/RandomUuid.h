// Random UUIDs (RFC 4122 version 4) from the kernel's random source. Stateless; safe on any thread.
#pragma once

#include <array>
#include <cstdint>

namespace platform::random {

// Sixteen bytes in RFC 4122 order: 122 random bits with the version (4) in the high half of byte 6 and
// the variant (binary 10) in the top bits of byte 8.
using Uuid = std::array<uint8_t, 16>;

// A new UUID into out. 0, or the errno of getrandom (out then untouched).
int makeRandomUuid(Uuid& out);

}  // namespace platform::random
