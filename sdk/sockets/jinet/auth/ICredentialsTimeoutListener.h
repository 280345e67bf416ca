// Told by a waiting request that its time-out has run out; implemented by the credentials store.
// Called on the request's scheduler thread.
#pragma once

#include "sockets/jinet/auth/IAcquireCredentialsListener.h"
#include "sockets/jinet/auth/JCredentialsKey.h"

namespace sockets::jinet {

class ICredentialsTimeoutListener {
public:
    virtual ~ICredentialsTimeoutListener() = default;

    // listener: the request's listener, null when it is gone.
    virtual void onRequestTimeout(const JCredentialsKey& first, const JCredentialsKey& second,
                                  IAcquireCredentialsListener* listener) = 0;
};

}  // namespace sockets::jinet
