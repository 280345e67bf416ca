// An authenticator: one scheme at one proxy, shared by every exchange over the same connection
// spec. It makes the sessions that run the exchanges. Set up once, then only read, from any
// scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAuthSession.h"

namespace sockets::jinet {

class IAuthFactory {
public:
    virtual ~IAuthFactory() = default;

    // The HTTP status the authenticator answers: 407 (proxy) or 401 (server); 0 until set.
    virtual uint32_t getStatus() const = 0;
    virtual const char* getSchemeName() const = 0;
    // Whether a challenge value begins with the scheme's name, letter case aside.
    virtual bool supportsChallenge(const QDString& value) const = 0;
    // A session started over the authenticator's proxy and challenge; empty when its challenge is
    // of another scheme or the session cannot be made.
    virtual IAuthSessionPtr createSession() = 0;
};

using IAuthFactoryPtr = std::shared_ptr<IAuthFactory>;

}  // namespace sockets::jinet
