// Plain HTTP (protocol 0, "HTTP"): direct, through an HTTP proxy (a plain request, absolute URL)
// or a SOCKS proxy; no transparent-proxy plan. Its direct detectors are ranked here, by port.
// Immutable; any thread.
#pragma once

#include "sockets/jinet/protocol/JInetProtocolBase.h"

namespace sockets::jinet {

class JInetProtocolHttp : public JInetProtocolBase {
public:
    JInetProtocolHttp();

    // Types 1 and 32 direct, 2 the plain HTTP proxy plan (the target's request, or an HTTP ping),
    // 4 SOCKS; then, with the ping flag and a type other than 2, the HTTP ping test. 4002 for any
    // other type; otherwise the builder's check.
    QDResult compileSpec(const JPlanBuilder& builder) override;

    // JHttpDirectDetector on the port at index, ranked 200 on port 80, 0 on 443 (plain HTTP there
    // is a poor way in), 180 on any other, with the by-name and IPv6 bonuses. Empty past the end
    // of the list.
    JLinearDetectorBasePtr createDirectDetector(bool byName, bool useIpv6, const TPortList& ports,
                                                uint32_t index) const override;
    // JHttpHttpProxyDetector through an HTTP proxy when port 80 is listed, JHttpSocksProxyDetector
    // through a SOCKS proxy.
    JLinearDetectorBasePtr createProxyDetector(bool byName, bool useIpv6, const JProxyDescriptor& proxy,
                                               const JSpecRank& rank, const JDetectionFlags& flags,
                                               const TPortList& ports) const override;
};

}  // namespace sockets::jinet
