// The part both scheme sessions share: the credentials source and proxy they were made for, the
// listener and scheduler of their run, the two credentials keys (scheme and proxy first, which
// alone answers; scheme and realm second), and the outcomes of a credentials request that are the same for
// every scheme. A scheme session adds its challenge parsing, its answer to the credentials and to the proxy's
// next challenge. No lock: every call comes on the coordinator's scheduler thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAcquireCredentialsListener.h"
#include "sockets/jinet/auth/IAuthSession.h"
#include "sockets/jinet/auth/ICredentialsSource.h"
#include "sockets/jinet/auth/JCredentialsKey.h"

namespace sockets::jinet {

class JAuthSessionBase : public IAuthSession, private IAcquireCredentialsListener {
public:
    // Takes its credentials from source (empty: start fails with 2035).
    explicit JAuthSessionBase(const ICredentialsSourcePtr& source);

    // Keeps proxyId and the challenge; a challenge that does not begin with the scheme's name is 2025 "%s
    // auth not supported"; otherwise parseChallenge's result.
    QDResult init(const QDString& proxyId, const QDString& challenge) override;
    void setListener(IAuthListener* listener) override { listener_ = listener; }
    // Asks the source for cached credentials under the proxy key; its answer arrives before this
    // returns. A listener must be set.
    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs, jhttp::JHttpRequest* request) override;
    void cancel() override;

    // Reads what the scheme needs of the challenge that chose it.
    virtual QDResult parseChallenge(const QDString& challenge) = 0;
    // The scheme's name, as in headers and messages.
    virtual const char* getSchemeName() const = 0;
    // The first half of both credentials keys: the scheme's name.
    virtual const char* getKeySchemeName() const { return getSchemeName(); }

protected:
    // The proxy refused the credentials: they are forgotten under the proxy key (and under the
    // realm key where they were kept with it), then 2006 "Invalid user credentials for %s
    // authentication".
    void reportInvalidCredentials();
    IAuthListener& listener() const { return *listener_; }

private:
    // The keys of this session's requests.
    JCredentialsKeyPair credentialsKeys() const;

    // Logon credentials cannot answer a proxy's challenge: the session is aborted.
    void handleLogonCredentials() override;
    void handleCredentialsCancelled() override;
    void handleCredentialsFailed(const QDResult& result) override;
    // start only takes cached credentials, so a time-out is unexpected: logged, then reported.
    void handleCredentialsTimeout() override;

    const ICredentialsSourcePtr source_;
    QDString proxyId_;                             // from init
    QDString challenge_;                           // from init; names the realm key
    IAuthListener* listener_ = nullptr;            // not owned; null until set
    jscheduler::IScheduler* scheduler_ = nullptr;  // not owned; null until started
};

}  // namespace sockets::jinet
