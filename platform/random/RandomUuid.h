// Random UUIDs (RFC 4122 version 4) from the kernel's random source. Stateless; safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::random {

// Sixteen bytes in RFC 4122 order: 122 random bits with the version (4) in the high half of byte 6 and
// the variant (binary 10) in the top bits of byte 8.
using Uuid = std::array<uint8_t, 16>;

// A new UUID into out. 0, or the errno of getrandom (out then untouched).
int makeRandomUuid(Uuid& out);

// The UUID's usual text: 36 characters, upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
// joined by hyphens ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
std::string uuidText(const Uuid& uuid);

// The text of a new UUID; none when the random source fails.
std::optional<std::string> makeRandomUuidText();

}  // namespace platform::random
