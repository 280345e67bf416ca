// A protocol's detector factory: the detector that tries one way of reaching the target, direct or
// through a found proxy. The detectors it makes are new and not yet wired to a run.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/protocol/IJInetProtocolAttributes.h"

namespace sockets::jinet {

class JLinearDetectorBase;

class ICandidateGenerator : public IJInetProtocolAttributes {
public:
    // The direct detector for the port at position index of ports; byName: the target by its host
    // name, useIpv6: over IPv6. Empty when the protocol has none or it cannot be made.
    virtual std::shared_ptr<JLinearDetectorBase> createDirectDetector(bool byName, bool useIpv6,
                                                                      const TPortList& ports,
                                                                      uint32_t index) const = 0;
    // The detector that tries the target through proxy, with the rank and source flags of the
    // candidate. Empty when the protocol has none for the proxy's kind or it cannot be made.
    virtual std::shared_ptr<JLinearDetectorBase> createProxyDetector(bool byName, bool useIpv6,
                                                                     const JProxyDescriptor& proxy,
                                                                     const JSpecRank& rank,
                                                                     const JDetectionFlags& flags,
                                                                     const TPortList& ports) const = 0;
};

}  // namespace sockets::jinet
