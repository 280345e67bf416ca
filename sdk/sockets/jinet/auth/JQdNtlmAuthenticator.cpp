/*
 * Makes NTLM sessions, each built over the authenticator's credentials source and set up by
 * initSession.
 */
#include "sockets/jinet/auth/JQdNtlmAuthenticator.h"

#include <memory>

#include "sockets/jinet/auth/JQdNtlmAuthSession.h"

namespace sockets::jinet {

const char* JQdNtlmAuthenticator::getSchemeName() const {
    return "NTLM";
}

IAuthSessionPtr JQdNtlmAuthenticator::createSession() {
    return initSession(std::make_shared<JQdNtlmAuthSession>(getCredentialsSource()));
}

}  // namespace sockets::jinet
