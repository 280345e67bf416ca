/*
 * Names the Basic scheme and makes each session a JBasicAuthSession over the credentials source,
 * passed through initSession.
 */
#include "sockets/jinet/auth/JBasicAuthenticator.h"

#include <memory>

#include "sockets/jinet/auth/JBasicAuthSession.h"

namespace sockets::jinet {

const char* JBasicAuthenticator::getSchemeName() const {
    return "Basic";
}

IAuthSessionPtr JBasicAuthenticator::createSession() {
    return initSession(std::make_shared<JBasicAuthSession>(getCredentialsSource()));
}

}  // namespace sockets::jinet
