// The party waiting for the target address of a connection: an address source (IAddressSource)
// calls exactly one of these once per resolve, on the scheduler thread it was given. Implemented by
// the socket connect manager.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jscheduler {

class IAddressTarget {
public:
    virtual ~IAddressTarget() = default;

    // The target's IPv4 address, in network order.
    virtual void handleIpv4Address(IPV4 address) = 0;
    // The target's IPv6 address, its 16 bytes in network order.
    virtual void handleIpv6Address(const IPV6& address) = 0;
    // No address could be had; cause says why.
    virtual void handleAddressFailure(const QDResult& cause) = 0;
};

}  // namespace sockets::jscheduler
