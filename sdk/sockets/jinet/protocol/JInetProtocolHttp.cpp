/*
 * Builds plain HTTP connection plans and makes plain HTTP detectors ranked by port. compileSpec
 * picks one builder plan by the spec's connection type and adds the HTTP ping test when the target
 * asks, except after the HTTP proxy plan. The detector makers take a port from the caller's list
 * and hand port, rank and address switches to the new detector's spec.
 */
#include "sockets/jinet/protocol/JInetProtocolHttp.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JHttpDirectDetector.h"
#include "sockets/jinet/detect/JHttpHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpSocksProxyDetector.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

namespace {

// The rank level of a direct detector: port 80 is plain HTTP's own, 443 is kept for TLS.
uint32_t directLevel(uint16_t port) {
    switch (port) {
        case 80:
            return 200;
        case 443:
            return 0;
        default:
            return 180;
    }
}

}  // namespace

JInetProtocolHttp::JInetProtocolHttp() : JInetProtocolBase(eProtocolHttp, "HTTP") {}

QDResult JInetProtocolHttp::compileSpec(const JPlanBuilder& builder) {
    const JPlanTarget& target = builder.getTarget();
    const uint32_t type = target.spec->type;
    // Types not listed here, the transparent type among them, give noPlan's 4002 with nothing
    // added to the plan.
    switch (type) {
        case eConnectionDirect:
        case eConnectionSsl:
            builder.buildDirectPlan();
            break;
        case eConnectionHttpProxy:
            builder.buildHttpHttpProxyPlan(target.authenticator, target.responseListener);
            break;
        case eConnectionSocksProxy:
            builder.buildSocksProxyPlan();
            break;
        default:
            return noPlan();
    }
    // With the ping flag the HTTP proxy plan's proxy stage is itself the HTTP ping, so a second
    // ping would duplicate it.
    if (target.ping && type != eConnectionHttpProxy) {
        builder.appendHttpPingTest(nullptr);
    }
    return builder.checkPlan();
}

JLinearDetectorBasePtr JInetProtocolHttp::createDirectDetector(bool byName, bool useIpv6,
                                                               const TPortList& ports, uint32_t index) const {
    uint16_t port = 0;
    // portAt fails past the end of the list, and then there is no detector.
    if (!portAt(ports, index, port)) {
        return nullptr;
    }
    const JLinearDetectorBasePtr detector = makeDetector<JHttpDirectDetector>();
    // makeDetector may give none; that is passed on as an empty result.
    if (detector == nullptr) {
        return nullptr;
    }
    detector->setPort(port);
    // directLevel gives the base and withBonus adds the by-name and IPv6 bonuses: port 80 by name
    // over IPv6 ends at 200 + 2 + 1 = 203.
    detector->setRank(JSpecRank::withBonus(JSpecRank(directLevel(port)), byName, useIpv6));
    // Also records byName and useIpv6 in the spec, where the tests read them back.
    return withAddressFlags(detector, byName, useIpv6);
}

JLinearDetectorBasePtr JInetProtocolHttp::createProxyDetector(bool byName, bool useIpv6,
                                                              const JProxyDescriptor& proxy,
                                                              const JSpecRank& rank,
                                                              const JDetectionFlags& flags,
                                                              const TPortList& ports) const {
    // kHttpPort is the port an HTTP proxy needs in the list: 80 is chosen from {8080, 80}, and
    // {8080, 443} gives no detector.
    return createProxyDetectorOf<JHttpHttpProxyDetector, JHttpSocksProxyDetector>(kHttpPort, byName, useIpv6,
                                                                                  proxy, rank, flags, ports);
}

}  // namespace sockets::jinet
