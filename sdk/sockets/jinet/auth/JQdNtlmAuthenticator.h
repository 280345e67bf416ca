// The NTLM authenticator: makes JQdNtlmAuthSessions over its proxy, challenge and source.
#pragma once

#include "sockets/jinet/auth/JAuthFactoryBase.h"

namespace sockets::jinet {

class JQdNtlmAuthenticator : public JAuthFactoryBase {
public:
    // "NTLM".
    const char* getSchemeName() const override;
    IAuthSessionPtr createSession() override;
};

}  // namespace sockets::jinet
