// Hears every proxy that proxy discovery finds, or finds again with a changed rank or sources; on
// the detection run's scheduler thread.
#pragma once

#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"

namespace sockets::jinet {

class IProxyListener {
public:
    virtual ~IProxyListener() = default;

    virtual void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                          const JDetectionFlags& flags) = 0;
};

}  // namespace sockets::jinet
