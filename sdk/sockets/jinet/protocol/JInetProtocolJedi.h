// JEDI (protocol 1, "Jedi"): the shared connection plans, wrapped in TLS when the target asks for
// it (never for a plain direct connection spec), then three JEDI pings when the target asks for a ping test;
// the JEDI detectors, which rank themselves. Whether the imitation TLS connector comes first is
// fixed at construction and handed to every detector made here. Immutable; any thread.
#pragma once

#include <cstdint>

#include "sockets/jinet/protocol/JInetProtocolBase.h"

namespace sockets::jinet {

class JInetProtocolJedi : public JInetProtocolBase {
public:
    // The low byte of preferImitationTls, read as a boolean, prefers the imitation TLS connector.
    explicit JInetProtocolJedi(int32_t preferImitationTls);

    bool prefersImitationTls() const { return preferImitationTls_; }

    // The shared plan for types 1, 2, 4, 8 and 32; "SSL" when the target's TLS flag is set and the
    // type is not 1; three "JEDI PING" stages with the ping flag. 4002 for any other type;
    // otherwise the builder's check, so TLS asked for and not added fails with 4003.
    QDResult compileSpec(const JPlanBuilder& builder) override;

    // On the port at index: JJediDirectDetector443 on 443; JJediTransparentProxyDetector on 80
    // while 443 is listed too; JJediDirectDetectorOther on any other. Empty past the end of the
    // list.
    JLinearDetectorBasePtr createDirectDetector(bool byName, bool useIpv6, const TPortList& ports,
                                                uint32_t index) const override;
    // JJediHttpProxyDetector through an HTTP proxy when port 443 is listed, JJediSocksProxyDetector
    // through a SOCKS proxy.
    JLinearDetectorBasePtr createProxyDetector(bool byName, bool useIpv6, const JProxyDescriptor& proxy,
                                               const JSpecRank& rank, const JDetectionFlags& flags,
                                               const TPortList& ports) const override;

private:
    // The preference as the JEDI detectors take it.
    uint32_t detectorPreference() const;

    const bool preferImitationTls_;
};

}  // namespace sockets::jinet
