// The form in which the connection-spec store keeps a spec: type, protocol, port, address flags,
// the proxy as an entry, the detection flags ORed into one mask, and the source. A plain value.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

class JConnectionSpec;

class JPersistSpec {
public:
    // Type 0, no protocol, port 0, no flags, an empty proxy, mask 0, no source.
    JPersistSpec() = default;
    // The spec's values; its proxy as an entry (JProxyHostPort of the descriptor) and its
    // detection flags as their mask.
    explicit JPersistSpec(const JConnectionSpec& spec);

    uint32_t type = eConnectionNone;    // "Method"
    uint32_t protocol = eProtocolNone;  // "Proto"
    uint16_t port = 0;                  // "TargetPort"
    uint32_t addressFlags = 0;          // "Flags": EAddressFlag bits
    JProxyHostPort proxy;               // "Proxy"
    uint32_t detectionMask = 0;         // "ProxySource"
    uint32_t source = eSourceUnset;     // "OriginalDetector"
};

}  // namespace sockets::jinet
