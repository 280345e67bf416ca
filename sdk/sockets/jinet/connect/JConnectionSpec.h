// One way to reach a server, as the connection core passes it around: connection type, protocol,
// target port and address family, proxy, rank, detection flags, proxy authentication and where the
// spec came from. Held by shared pointer; a plain value that its owners never share across threads
// while they change it. Conversions to and from the public ConnectionSpec normalise every value.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JAuthInfo.h"
#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"

namespace sockets::jinet {

class JConnectionSpec {
public:
    // Type 0, no protocol, port 0, by address over IPv4, no proxy, rank 0, no flags, no auth, no source.
    JConnectionSpec() = default;
    // The public spec: a type other than 1, 2, 4, 8 or 32 becomes 0, a protocol above 3 none, a proxy
    // kind other than 1 or 2 becomes 0; the rank's level is the public value read as signed (0 when
    // negative) with count 0; the auth info normalised; the source 1 (Manual).
    explicit JConnectionSpec(const ConnectionSpec& spec);

    // A new public spec with the same normalisation, the proxy fields only when there is a proxy,
    // the rank's value and the opaque fields at their defaults; empty when it cannot be allocated.
    ConnectionSpecPtr toConnectionSpec() const;

    // TCP unless the protocol is UDP: chooses the socket creator.
    bool isTcp() const { return protocol != eProtocolUdp; }
    // The EAddressFlag bits of resolveByName and ipv6.
    uint32_t getAddressFlags() const;

    uint32_t type = eConnectionNone;    // EJInetConnectionType
    uint32_t protocol = eProtocolNone;  // EJInetProtocol
    uint16_t port = 0;                  // the target's
    bool resolveByName = false;         // connect by the target's host name, not its literal address
    bool ipv6 = false;                  // IPv6 target addresses
    JProxyDescriptor proxy;             // kind 0: no proxy
    JSpecRank rank;
    JDetectionFlags detectionFlags;
    JAuthInfo authInfo;
    uint32_t source = eSourceUnset;  // ESpecSource
};

using JConnectionSpecPtr = std::shared_ptr<JConnectionSpec>;

}  // namespace sockets::jinet
