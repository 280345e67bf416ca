// The Basic exchange: one request carrying "Basic " and the Base64 of the UTF-8 text user ":"
// password; any further challenge means the proxy refused them. Its only state is the realm of
// the challenge as it reads it; the credentials keys take theirs from getCredentialsRealm, as every
// other requester does.
#pragma once

#include "sockets/jinet/auth/JAuthSessionBase.h"

namespace sockets::jinet {

class JBasicAuthSession : public JAuthSessionBase {
public:
    using JAuthSessionBase::JAuthSessionBase;

    // The realm between the first two double quotes after "realm" (searched from index 6), taken
    // as it is; "unspecified realm" when any of these is missing or the quotes are adjacent. 2025
    // "Basic auth not supported" for a challenge of another scheme.
    QDResult parseChallenge(const QDString& challenge) override;
    const char* getSchemeName() const override;
    // The challenge's realm, "unspecified realm" when it names none.
    QDString getRealm() const { return realm_; }

    // Whatever it says, the credentials sent were refused: reportInvalidCredentials.
    void handleChallenge(const QDString& value) override;

private:
    // The header value, every copy of the secret wiped.
    void handleCredentialsAcquired(const JCredentials& credentials) override;

    QDString realm_;  // empty until parsed
};

}  // namespace sockets::jinet
