// The part both authenticator creators share: a scheme, its name and the credential kinds its
// authenticators take, fixed at construction; the authenticator type is the deriving creator's.
#pragma once

#include <cstdint>

#include "sockets/jinet/auth/IAuthFactoryCreator.h"

namespace sockets::jinet {

class JAuthFactoryCreatorBase : public IAuthFactoryCreator {
public:
    EAuthScheme getScheme() const override { return scheme_; }
    uint32_t getCredentialKinds() const override { return credentialKinds_; }
    // JAuthFactoryBase::beginsWithScheme with the scheme's name.
    bool matchesChallenge(const QDString& value) const override;

protected:
    JAuthFactoryCreatorBase(EAuthScheme scheme, const char* schemeName, uint32_t credentialKinds)
        : scheme_(scheme), schemeName_(schemeName), credentialKinds_(credentialKinds) {}

private:
    const EAuthScheme scheme_;
    const char* const schemeName_;    // a static text
    const uint32_t credentialKinds_;  // EJInetCredentialKind bits
};

}  // namespace sockets::jinet
