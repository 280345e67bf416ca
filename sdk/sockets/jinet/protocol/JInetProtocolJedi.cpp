/*
 * Compiles JEDI plans and makes JEDI detectors, both following the TLS preference fixed at
 * construction. compileSpec takes the shared tunnel plan, adds the TLS connector only when the
 * target asks for TLS on a type other than plain direct, then the JEDI ping test when asked. The
 * detector makers pass the same preference as 0 or 1, so the detectors' own TLS stages follow it.
 */
#include "sockets/jinet/protocol/JInetProtocolJedi.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JJediDirectDetector443.h"
#include "sockets/jinet/detect/JJediDirectDetectorOther.h"
#include "sockets/jinet/detect/JJediHttpProxyDetector.h"
#include "sockets/jinet/detect/JJediSocksProxyDetector.h"
#include "sockets/jinet/detect/JJediTransparentProxyDetector.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JInetProtocolJedi::JInetProtocolJedi(int32_t preferImitationTls)
    : JInetProtocolBase(eProtocolJedi, "Jedi"), preferImitationTls_((preferImitationTls & 0xFF) != 0) {}

QDResult JInetProtocolJedi::compileSpec(const JPlanBuilder& builder) {
    if (!buildTunnelPlan(builder)) {
        return noPlan();
    }
    const JPlanTarget& target = builder.getTarget();
    // A plain direct spec never gets TLS here, even with the target's TLS flag; the TLS type 32
    // does.
    if (target.tls && target.spec->type != eConnectionDirect) {
        // With real TLS preferred and only the imitation connector installed, no stage is added
        // and checkPlan gives 4003; with imitation preferred, that same setup succeeds.
        builder.appendSslConnector("SSL", preferImitationTls_);
    }
    if (target.ping) {
        // Adds three JEDI ping stages, after the TLS stage when there is one.
        builder.appendJediPingTest();
    }
    return builder.checkPlan();
}

JLinearDetectorBasePtr JInetProtocolJedi::createDirectDetector(bool byName, bool useIpv6,
                                                               const TPortList& ports, uint32_t index) const {
    return createTlsDirectDetector<JJediDirectDetector443, JJediTransparentProxyDetector,
                                   JJediDirectDetectorOther>(byName, useIpv6, ports, index,
                                                             detectorPreference());
}

JLinearDetectorBasePtr JInetProtocolJedi::createProxyDetector(bool byName, bool useIpv6,
                                                              const JProxyDescriptor& proxy,
                                                              const JSpecRank& rank,
                                                              const JDetectionFlags& flags,
                                                              const TPortList& ports) const {
    return createProxyDetectorOf<JJediHttpProxyDetector, JJediSocksProxyDetector>(
        kTlsPort, byName, useIpv6, proxy, rank, flags, ports, detectorPreference());
}

// Turned into the 1 or 0 the detector templates take.
uint32_t JInetProtocolJedi::detectorPreference() const {
    return preferImitationTls_ ? 1 : 0;
}

}  // namespace sockets::jinet
