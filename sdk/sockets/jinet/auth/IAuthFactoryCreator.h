// The maker of one kind of authenticator. The authentication provider keeps the creators in the
// order it prefers their schemes; the auth-resolving connector walks them to learn which of a
// proxy's challenges it can answer. Stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

class IAuthFactoryCreator {
public:
    virtual ~IAuthFactoryCreator() = default;

    virtual EAuthScheme getScheme() const = 0;
    // The EJInetCredentialKind values its authenticators can use, as a bit mask.
    virtual uint32_t getCredentialKinds() const = 0;
    // Whether the challenge value begins with the scheme's name, letter case aside.
    virtual bool matchesChallenge(const QDString& value) const = 0;
    // A new authenticator: no proxy, no challenge, no source, status 0.
    virtual JAuthFactoryBasePtr createFactory() const = 0;
};

using IAuthFactoryCreatorPtr = std::shared_ptr<IAuthFactoryCreator>;

}  // namespace sockets::jinet
