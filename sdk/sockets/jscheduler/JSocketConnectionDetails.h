// How a connected socket was reached, stamped on it by the connect coordinator that won it: the
// connection type, the two detection-flag words and the source of the connection spec, and the proxy passed
// through. Plain integers, so that the scheduler layer carries it without knowing connection specs.
#pragma once

#include <cstdint>

namespace sockets::jscheduler {

struct JSocketConnectionDetails {
    uint32_t type = 0;        // EJInetConnectionType of the connection spec
    uint32_t flags0 = 0;      // detection flags, word 0 (source bits)
    uint32_t flags1 = 0;      // detection flags, word 1
    uint32_t specSource = 0;  // ESpecSource of the connection spec
    uint32_t proxyIpv4 = 0;   // network order; 0 without a proxy
    uint16_t proxyPort = 0;   // 0 without a proxy
};

}  // namespace sockets::jscheduler
