// What a host look-up tells its owner, on the owner's scheduler thread: the addresses found, or
// the failure. Listeners are held weakly by the look-ups that report to them.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jscheduler {

class IDnsQueryListener {
public:
    virtual ~IDnsQueryListener() = default;

    // The addresses of the host, each family in the resolver's order; at least one in all.
    virtual void onDnsQueryResolved(const TIpv4List& ipv4, const TIpv6List& ipv6) = 0;
    virtual void onDnsQueryFailed(const QDResult& failure) = 0;
};

}  // namespace sockets::jscheduler
