#include "sockets/jinet/auth/JConnSpecHelper.h"

#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecNames.h"

namespace sockets::jinet {

JConnSpecHelper::JConnSpecHelper(const JConnectionSpecPtr& spec) : spec_(spec) {}

bool JConnSpecHelper::acquireCredentials(const JAuthProviderPtr& provider) {
    if (acquired_) {
        return true;
    }
    const JAuthInfo& authInfo = spec_->authInfo;
    // A transparent proxy's 407 is answered only after a prompt, never from the store.
    if (authInfo.credentialKind != eCredentialUser || spec_->type == eConnectionTransparentProxy ||
        provider == nullptr || provider->getCredentialsStore() == nullptr) {
        return false;
    }
    const char* scheme = getAuthFactoryName(authInfo.scheme);
    const JCredentialsKeyPair keys = makeCredentialsKeys(
        scheme, getCredentialsRealm(scheme, authInfo.challenge), spec_->proxy.toIdString());
    // Only the proxy's own credentials: a realm key may hold those another proxy was given.
    provider->getCredentialsStore()->getCredentials(keys.proxyKey, keys.realmKey, this);
    return acquired_;
}

void JConnSpecHelper::handleCredentialsAcquired(const JCredentials& credentials) {
    credentials_ = credentials;
    acquired_ = true;
}

}  // namespace sockets::jinet
