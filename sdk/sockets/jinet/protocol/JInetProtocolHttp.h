// Plain HTTP (protocol 0, "HTTP"): direct, through an HTTP proxy (a plain request, absolute URL)
// or a SOCKS proxy; no transparent-proxy plan. Immutable; any thread.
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
};

}  // namespace sockets::jinet
