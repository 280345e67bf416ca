// The Basic authenticator: makes JBasicAuthSessions over its proxy, challenge and source.
#pragma once

#include "sockets/jinet/auth/JAuthFactoryBase.h"

namespace sockets::jinet {

class JBasicAuthenticator : public JAuthFactoryBase {
public:
    // "Basic".
    const char* getSchemeName() const override;
    IAuthSessionPtr createSession() override;
};

}  // namespace sockets::jinet
