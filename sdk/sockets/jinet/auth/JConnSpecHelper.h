// Finds the stored proxy credentials of one connection spec, for the connection-spec monitor that
// hands specs out with their credentials. Asks only the credentials store's cache, never the
// user; one-shot: once found, the credentials stay. Holds the spec; a plain object of its caller's
// thread. The credentials it keeps are secure.
#pragma once

#include "sockets/jinet/auth/IAcquireCredentialsListener.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

namespace sockets::jinet {

class JConnSpecHelper : public IAcquireCredentialsListener {
public:
    explicit JConnSpecHelper(const JConnectionSpecPtr& spec);

    // True once credentials are found. For a spec of user credentials (kind 2) through a proxy
    // other than a transparent one, the store of provider is asked under the proxy key (the
    // authenticator's name and the proxy's identifier), which alone answers; any other kind or
    // type, no provider or no store, or nothing stored: false.
    bool acquireCredentials(const JAuthProviderPtr& provider);
    bool hasCredentials() const { return acquired_; }
    // User name, password and domain; empty until found.
    const JCredentials& getCredentials() const { return credentials_; }

    // Only found credentials are kept; every other answer leaves the helper as it was.
    void handleLogonCredentials() override {}
    void handleCredentialsAcquired(const JCredentials& credentials) override;
    void handleCredentialsCancelled() override {}
    void handleCredentialsFailed(const QDResult&) override {}
    void handleCredentialsTimeout() override {}

private:
    const JConnectionSpecPtr spec_;
    bool acquired_ = false;
    JCredentials credentials_;
};

}  // namespace sockets::jinet
