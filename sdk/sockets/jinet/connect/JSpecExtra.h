// What one connection attempt observed about its spec, for the connection discovery: whether the
// attempt verified it, the socket flags its stages asked for, the last authentication challenge
// and the round-trip times of its ping stages. Held by shared pointer; filled on the attempt's
// scheduler thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {
class JHttpResponse;
}

namespace sockets::jinet {

class JSpecExtra {
public:
    // Not verified, no flags, status 0, no challenges, no ping times.
    JSpecExtra() = default;

    // Status and challenges from the response: 407 with the values of every "Proxy-Authenticate"
    // field, 401 with those of every "WWW-Authenticate" field (names compared without case, in
    // field order), any other status 0 with no challenges. The other fields stay.
    void assignFromResponse(const jhttp::JHttpResponse& response);

    bool verified = false;
    uint32_t socketFlags = 0;          // the path bits the attempt's stages asked for
    uint32_t status = 0;               // EAuthStatus of the last challenge seen
    std::vector<QDString> challenges;  // that response's challenge values, in field order
    std::vector<uint32_t> pingTimes;   // round trips of the ping stages in ms, in arrival order
};

using JSpecExtraPtr = std::shared_ptr<JSpecExtra>;

}  // namespace sockets::jinet
