// UDP (protocol 2, "UDP"): a direct UDP connection and the UDP probe, nothing through proxies;
// neither ranks candidates nor makes detectors. Immutable; any thread.
#pragma once

#include "sockets/jinet/protocol/JInetProtocolBase.h"

namespace sockets::jinet {

class JInetProtocolUdp : public JInetProtocolBase {
public:
    JInetProtocolUdp();

    // The UDP plan for types 1 and 32; 4002 for any other type, nothing added; otherwise the
    // builder's check.
    QDResult compileSpec(const JPlanBuilder& builder) override;

    // Always kUnranked.
    uint32_t rankSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) const override;
    // Always empty.
    JLinearDetectorBasePtr createDirectDetector(bool byName, bool useIpv6, const TPortList& ports,
                                                uint32_t index) const override;
    JLinearDetectorBasePtr createProxyDetector(bool byName, bool useIpv6, const JProxyDescriptor& proxy,
                                               const JSpecRank& rank, const JDetectionFlags& flags,
                                               const TPortList& ports) const override;
};

}  // namespace sockets::jinet
