/*
 * Implements the steps shared by scheme sessions. Init keeps the proxy and challenge and rejects a
 * challenge of another scheme before the scheme parses it. Start asks the source for credentials
 * under two keys built from the scheme, the realm and the proxy, and cancel and the
 * invalid-credentials report use the same keys. The source's callbacks become listener outcomes,
 * so the same refusal looks alike for every scheme.
 */
#include "sockets/jinet/auth/JAuthSessionBase.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"

namespace sockets::jinet {

JAuthSessionBase::JAuthSessionBase(const ICredentialsSourcePtr& source) : source_(source) {}

QDResult JAuthSessionBase::init(const QDString& proxyId, const QDString& challenge) {
    // The proxy and challenge are stored even when the check below fails.
    proxyId_ = proxyId;
    challenge_ = challenge;
    // This is the same prefix test the authenticator used to choose the scheme.
    if (!JAuthFactoryBase::beginsWithScheme(challenge, getSchemeName())) {
        const QDString message = QDString(getSchemeName()) + " auth not supported";
        return QDResult(QDError::eBadProtocol, message.c_str(), QD_LOCATION);
    }
    return parseChallenge(challenge);
}

void JAuthSessionBase::start(jscheduler::IScheduler* scheduler, uint32_t, jhttp::JHttpRequest*) {
    // setListener must come before start, since every outcome goes through the listener.
    QD_REQUIRE(listener_ != nullptr);
    scheduler_ = scheduler;
    // A missing source is reported through the listener rather than returned, and no request is
    // made.
    if (source_ == nullptr) {
        listener_->onAuthFailed(qdCheckFailure(QDError::eBadState, "source_ != nullptr", QD_LOCATION));
        return;
    }
    const JCredentialsKeyPair keys = credentialsKeys();
    source_->getCredentials(keys.proxyKey, keys.realmKey, this);
}

void JAuthSessionBase::cancel() {
    // With no source, start made no request, so there is nothing to withdraw.
    if (source_ == nullptr) {
        return;
    }
    const JCredentialsKeyPair keys = credentialsKeys();
    source_->cancelRequest(keys.proxyKey, keys.realmKey, scheduler_, this);
}

void JAuthSessionBase::reportInvalidCredentials() {
    const JCredentialsKeyPair keys = credentialsKeys();
    // The same two keys as the request are used, so the invalidation matches the entry the session
    // read.
    source_->invalidateCredentials(keys.proxyKey, keys.realmKey);
    const QDString message = "Invalid user credentials for " + QDString(getSchemeName()) + " authentication";
    listener_->onAuthFailed(QDResult(QDError::eNoAccess, message.c_str(), QD_LOCATION));
}

JCredentialsKeyPair JAuthSessionBase::credentialsKeys() const {
    // The keys come from the kept challenge. For example, "Basic realm=\"corp\"" at "proxy.example
    // : 8080" gives "Basic|proxy.example : 8080" first and "Basic|corp" second.
    return makeCredentialsKeys(getKeySchemeName(), getCredentialsRealm(getKeySchemeName(), challenge_),
                               proxyId_);
}

void JAuthSessionBase::handleLogonCredentials() {
    listener_->onAuthAborted();
}

void JAuthSessionBase::handleCredentialsCancelled() {
    listener_->onAuthAborted();
}

void JAuthSessionBase::handleCredentialsFailed(const QDResult& result) {
    listener_->onAuthFailed(result);
}

void JAuthSessionBase::handleCredentialsTimeout() {
    // __PRETTY_FUNCTION__ puts the full signature in the message, which is what the test matches.
    QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s: unexpected credentials timeout",
                  __PRETTY_FUNCTION__);
    listener_->onCredentialsTimeout();
}

}  // namespace sockets::jinet
