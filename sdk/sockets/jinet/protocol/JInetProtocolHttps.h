// HTTPS (protocol 3, "HTTPS"): the shared connection plans, always ended by the TLS connector; the
// HTTPS detectors, which rank themselves. Immutable; any thread.
#pragma once

#include "sockets/jinet/protocol/JInetProtocolBase.h"

namespace sockets::jinet {

class JInetProtocolHttps : public JInetProtocolBase {
public:
    JInetProtocolHttps();

    // The shared plan for types 1, 2, 4, 8 and 32, then "SSL" (the real connector unless only the
    // imitation one is installed). 4002 for any other type; otherwise the builder's check, so a
    // plan without its TLS connector fails with 4003.
    QDResult compileSpec(const JPlanBuilder& builder) override;

    // On the port at index: JHttpsDirectDetector443 on 443; JHttpsTransparentProxyDetector on 80
    // while 443 is listed too; JHttpsDirectDetectorOther on any other. Empty past the end of the
    // list.
    JLinearDetectorBasePtr createDirectDetector(bool byName, bool useIpv6, const TPortList& ports,
                                                uint32_t index) const override;
    // JHttpsHttpProxyDetector through an HTTP proxy when port 443 is listed, JHttpsSocksProxyDetector
    // through a SOCKS proxy.
    JLinearDetectorBasePtr createProxyDetector(bool byName, bool useIpv6, const JProxyDescriptor& proxy,
                                               const JSpecRank& rank, const JDetectionFlags& flags,
                                               const TPortList& ports) const override;
};

}  // namespace sockets::jinet
