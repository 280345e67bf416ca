/*
 * Implements the scheme-prefix test that authenticators and their creators share, keeps the target
 * an authenticator is given, and hands a new scheme session that proxy and challenge, returning
 * the session only when its init accepts them.
 */
#include "sockets/jinet/auth/JAuthFactoryBase.h"

#include <cstring>

#include "sockets/jinet/auth/JAuthSessionBase.h"

namespace sockets::jinet {

bool JAuthFactoryBase::beginsWithScheme(const QDString& value, const char* scheme) {
    // Compares exactly strlen(scheme) characters, so "Basi" fails against "Basic" because it is
    // one character short, while "basicx" passes.
    return value.nicompare(scheme, std::strlen(scheme)) == 0;
}

bool JAuthFactoryBase::supportsChallenge(const QDString& value) const {
    return beginsWithScheme(value, getSchemeName());
}

void JAuthFactoryBase::setTarget(const QDString& proxyId, const QDString& challenge) {
    proxyId_ = proxyId;
    challenge_ = challenge;
}

IAuthSessionPtr JAuthFactoryBase::initSession(const std::shared_ptr<JAuthSessionBase>& session) const {
    const QDResult initialised = session->init(proxyId_, challenge_);
    // The warning names both the scheme and the proxy, and the session is dropped.
    if (initialised._isQDResultError()) {
        initialised.logWarning("No %s authentication session for %s", getSchemeName(), proxyId_.c_str());
        return nullptr;
    }
    return session;
}

}  // namespace sockets::jinet
