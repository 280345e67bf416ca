/*
 * Compiles UDP plans for the direct and TLS connection types only, and takes no part in candidate
 * search. It gives every spec kUnranked and makes no detectors, so UDP never offers a direct or
 * proxy candidate.
 */
#include "sockets/jinet/protocol/JInetProtocolUdp.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolUdp::JInetProtocolUdp() : JInetProtocolBase(eProtocolUdp, "UDP") {}

QDResult JInetProtocolUdp::compileSpec(const JPlanBuilder& builder) {
    const uint32_t type = builder.getTarget().spec->type;
    // Proxy and transparent types are refused with 4002 before anything is added; the target's TLS
    // and ping flags are not read.
    if (type != eConnectionDirect && type != eConnectionSsl) {
        return noPlan();
    }
    builder.buildUdpPlan();
    return builder.checkPlan();
}

uint32_t JInetProtocolUdp::rankSpec(const JConnectionSpecPtr& /*spec*/,
                                    const JSpecExtraPtr& /*extra*/) const {
    // kUnranked is read as 0xFFFFFFFF, the same value the other rankers give for a missing spec or
    // extra.
    return kUnranked;
}

JLinearDetectorBasePtr JInetProtocolUdp::createDirectDetector(bool /*byName*/, bool /*useIpv6*/,
                                                              const TPortList& /*ports*/,
                                                              uint32_t /*index*/) const {
    return nullptr;
}

JLinearDetectorBasePtr JInetProtocolUdp::createProxyDetector(bool /*byName*/, bool /*useIpv6*/,
                                                             const JProxyDescriptor& /*proxy*/,
                                                             const JSpecRank& /*rank*/,
                                                             const JDetectionFlags& /*flags*/,
                                                             const TPortList& /*ports*/) const {
    return nullptr;
}

}  // namespace sockets::jinet
