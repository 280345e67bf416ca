/*
 * Compiles HTTPS plans as the shared tunnel plan followed by the real TLS connector, and makes
 * HTTPS detectors through the shared templates. With only the imitation connector, none, or a
 * failing one, no TLS stage is added and checkPlan reports 4003, so such a plan is refused.
 */
#include "sockets/jinet/protocol/JInetProtocolHttps.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JHttpsDirectDetector443.h"
#include "sockets/jinet/detect/JHttpsDirectDetectorOther.h"
#include "sockets/jinet/detect/JHttpsHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpsSocksProxyDetector.h"
#include "sockets/jinet/detect/JHttpsTransparentProxyDetector.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolHttps::JInetProtocolHttps() : JInetProtocolBase(eProtocolHttps, "HTTPS") {}

QDResult JInetProtocolHttps::compileSpec(const JPlanBuilder& builder) {
    // buildTunnelPlan fails for types it has no plan for; noPlan then gives 4002 before any TLS
    // stage is added.
    if (!buildTunnelPlan(builder)) {
        return noPlan();
    }
    // false: the real connector is wanted, not the imitation one.
    builder.appendSslConnector("SSL", false);
    return builder.checkPlan();
}

JLinearDetectorBasePtr JInetProtocolHttps::createDirectDetector(bool byName, bool useIpv6,
                                                                const TPortList& ports,
                                                                uint32_t index) const {
    // No preference argument is passed, so HTTPS detectors get the template's default, and their
    // TLS stage shows the real connector.
    return createTlsDirectDetector<JHttpsDirectDetector443, JHttpsTransparentProxyDetector,
                                   JHttpsDirectDetectorOther>(byName, useIpv6, ports, index);
}

JLinearDetectorBasePtr JInetProtocolHttps::createProxyDetector(bool byName, bool useIpv6,
                                                               const JProxyDescriptor& proxy,
                                                               const JSpecRank& rank,
                                                               const JDetectionFlags& flags,
                                                               const TPortList& ports) const {
    // kTlsPort is the port an HTTP proxy needs in the list; for SOCKS, 443 is taken when listed
    // and otherwise the first port.
    return createProxyDetectorOf<JHttpsHttpProxyDetector, JHttpsSocksProxyDetector>(
        kTlsPort, byName, useIpv6, proxy, rank, flags, ports);
}

}  // namespace sockets::jinet
