// One protocol's current way out, as the network entry points report it: the connection type of
// the spec the connection-spec store holds for the protocol and that spec's proxy. The masked form
// hides a non-zero address and port behind fixed masks (XOR, so applying a mask again recovers the
// value); zero stays zero. A plain value.
#pragma once

#include <cstdint>
#include <vector>

namespace sockets::jinet {

struct JCurrentProxy {
    // The masks of the masked form.
    static constexpr uint32_t kAddressMask = 0x5A3C96E1;
    static constexpr uint16_t kPortMask = 0xC3A5;

    uint32_t protocol = 0;   // EJInetProtocol
    uint32_t type = 0;       // EJInetConnectionType
    uint32_t proxyIpv4 = 0;  // network order; 0 none
    uint16_t proxyPort = 0;
};

using TCurrentProxyList = std::vector<JCurrentProxy>;

}  // namespace sockets::jinet
