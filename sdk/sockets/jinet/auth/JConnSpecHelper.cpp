#include "sockets/jinet/auth/JConnSpecHelper.h"

#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/connect/JSpecAuthHelpers.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecNames.h"

namespace sockets::jinet {

JConnSpecHelper::JConnSpecHelper(const JConnectionSpecPtr& spec) : spec_(spec) {}

bool JConnSpecHelper::acquireCredentials(const JAuthProviderPtr& provider) {
    if (acquired_) {
        return true;
    }
    const JAuthInfo& authInfo = spec_->authInfo;
    if (authInfo.credentialKind != eCredentialUser || provider == nullptr ||
        provider->getCredentialsStore() == nullptr) {
        return false;
    }
    // Only the Basic family names a realm the user's credentials are known by.
    const bool realmScheme = authInfo.scheme == eAuthBasic || authInfo.scheme == eAuthDigest;
    const JCredentialsKeyPair keys = makeCredentialsKeys(
        getAuthFactoryName(authInfo.scheme), realmScheme ? extractRealm(authInfo.challenge) : QDString(),
        spec_->proxy.toIdString());
    // The proxy's own credentials first: a realm key may hold those another proxy was given.
    provider->getCredentialsStore()->getCredentials(keys.proxyKey, keys.realmKey, this);
    return acquired_;
}

void JConnSpecHelper::handleCredentialsAcquired(const JCredentials& credentials) {
    credentials_ = credentials;
    acquired_ = true;
}

}  // namespace sockets::jinet
