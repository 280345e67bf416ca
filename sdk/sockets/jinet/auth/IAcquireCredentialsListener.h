// The requester of proxy credentials: told exactly one outcome per request, either at once inside
// the request (cached credentials, a refusal) or later on the scheduler thread the request named.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/JCredentials.h"

namespace sockets::jinet {

class IAcquireCredentialsListener {
public:
    virtual ~IAcquireCredentialsListener() = default;

    // The source stands for the system's logon credentials and has none of its own to give.
    virtual void handleLogonCredentials() = 0;
    virtual void handleCredentialsAcquired(const JCredentials& credentials) = 0;
    // The user cancelled the prompt.
    virtual void handleCredentialsCancelled() = 0;
    virtual void handleCredentialsFailed(const QDResult& result) = 0;
    // The request's time-out ran out before an answer came.
    virtual void handleCredentialsTimeout() = 0;
};

}  // namespace sockets::jinet
