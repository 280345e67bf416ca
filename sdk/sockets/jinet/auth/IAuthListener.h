// The outcome of an authentication session, heard by the HTTP authentication coordinator; every
// call comes on the coordinator's scheduler thread, inside the session's start or handleChallenge.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class IAuthListener {
public:
    virtual ~IAuthListener() = default;

    virtual void onAuthFailed(const QDResult& result) = 0;
    // The session cannot go on (the user cancelled, logon credentials were offered, the proxy
    // answered with another scheme).
    virtual void onAuthAborted() = 0;
    // The value of the authorization header for the next request; empty: send none.
    virtual void onAuthHeader(const QDString& value) = 0;
    virtual void onCredentialsTimeout() = 0;
};

}  // namespace sockets::jinet
