#include "sockets/jinet/auth/JSpecAuthFactory.h"

#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

// Returns a configured authenticator only for proxy authentication, with a provider present, on an
// HTTP or transparent proxy connection. Any other case, or a provider that knows no authenticator
// for the scheme and credential kind, gives null. The result carries the proxy id, the challenge
// and the status.
IAuthFactoryPtr createAuthFactoryForSpec(const JAuthInfo& authInfo, const JAuthProviderPtr& provider,
                                         const QDString& proxyId, uint32_t connectionType) {
    if (authInfo.status != eAuthStatusProxy || provider == nullptr) {
        return nullptr;
    }
    if (connectionType != eConnectionHttpProxy && connectionType != eConnectionTransparentProxy) {
        return nullptr;
    }
    const JAuthFactoryBasePtr authenticator =
        provider->createAuthenticator(authInfo.scheme, authInfo.credentialKind);
    if (authenticator == nullptr) {
        return nullptr;
    }
    authenticator->setTarget(proxyId, authInfo.challenge);
    authenticator->setStatus(authInfo.status);
    return authenticator;
}

}  // namespace sockets::jinet
