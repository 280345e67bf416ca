// What the cookie jar stores for one cookie identity (HttpCookieId). A plain value.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace comm::http {

struct HttpCookieData {
    QDString value;           // as sent, blanks and line ends trimmed from both ends, quotes kept
    uint64_t expiryTime = 0;  // seconds since 1970, wall clock; meaningful only when !session
    bool session = true;      // no Expires or Max-Age: never expires while the jar lives
    bool httpOnly = false;    // kept away from non-HTTP callers
    bool secure = false;      // kept away from insecure requests
    // Set by the jar when it first stores the identity and kept when a later cookie replaces it, so
    // that eviction beyond the jar's caps takes the oldest first: seconds since 1970 (wall clock),
    // then the jar's insertion counter for cookies created within the same second.
    uint64_t creationTime = 0;
    uint64_t creationSequence = 0;
};

}  // namespace comm::http
