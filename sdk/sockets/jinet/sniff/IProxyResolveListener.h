// Hears how the look-up of one proxy host ended. Scheduler thread of the run only.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jinet {

class IProxyResolveListener {
public:
    virtual ~IProxyResolveListener() = default;

    // The first IPv4 address (0 when none) and the first IPv6 address (the any-address when none).
    virtual void handleProxyResolved(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) = 0;
    virtual void handleProxyResolveFailed(const QDResult& failure) = 0;
};

}  // namespace sockets::jinet
