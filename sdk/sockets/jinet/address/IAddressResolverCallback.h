// What the address resolver calls back with the outcome of one look-up, on the worker thread that
// ran it. The resolver holds it weakly: a callback that has gone hears nothing. Implemented by
// JAddress.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jinet {

class IAddressResolverCallback {
public:
    virtual ~IAddressResolverCallback() = default;

    // Every address found for hostName, in the resolver's order.
    virtual void handleAddressResolved(const QDString& hostName, const jscheduler::TIpv4List& ipv4,
                                       const jscheduler::TIpv6List& ipv6) = 0;
    // The look-up of hostName failed, or could not be started.
    virtual void handleAddressResolveFailed(const QDString& hostName, const QDResult& cause) = 0;
};

}  // namespace sockets::jinet
