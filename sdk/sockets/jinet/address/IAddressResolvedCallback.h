// What a caller of JAddress::resolve implements to hear the outcome. The address holds it weakly:
// a callback that has gone by the time the outcome arrives is not called. Called on the scheduler
// thread the caller passed to resolve, exactly once per resolve.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jinet {

class IAddressResolvedCallback {
public:
    virtual ~IAddressResolvedCallback() = default;

    // The first IPv4 (0 when none) and the first IPv6 (the any-address when none) of the look-up;
    // at least one of them is set.
    virtual void handleAddressResolved(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) = 0;
    // The look-up failed, or the address went away before it ended; cause says which.
    virtual void handleAddressResolveFailed(const QDResult& cause) = 0;
};

}  // namespace sockets::jinet
