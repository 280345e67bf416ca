/*
 * Answers the provider's service id and picks, in preference order, the first creator that fits a
 * scheme and credential kind. The authenticator it makes gets the credentials source that kind
 * calls for.
 */
#include "sockets/jinet/auth/JAuthProvider.h"

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

uint32_t JAuthProvider::getServiceId() const {
    return eServiceAuthProvider;
}

JAuthFactoryBasePtr JAuthProvider::createAuthenticator(uint32_t scheme, uint32_t kind) const {
    for (const IAuthFactoryCreatorPtr& creator : creators_) {
        // Kinds are bit sets. For example, kind 3 against creator kinds 2 gives 3 & 2 = 2, which
        // fits; kind 1 gives 0, which does not.
        if (creator->getScheme() != scheme || (creator->getCredentialKinds() & kind) == 0) {
            continue;
        }
        const JAuthFactoryBasePtr authenticator = creator->createFactory();
        // A creator that makes nothing ends the search, and later creators are not tried.
        if (authenticator == nullptr) {
            return nullptr;
        }
        // Kind 3 fits above, but it equals neither 2 nor 1 here, so it gets no source.
        if (kind == eCredentialUser) {
            authenticator->setCredentialsSource(credentialsStore_);
        } else if (kind == eCredentialLogon) {
            authenticator->setCredentialsSource(systemCredentials_);
        }
        return authenticator;
    }
    return nullptr;
}

}  // namespace sockets::jinet
