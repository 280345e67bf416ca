// Told by the prompt task how the prompt for (first, second) ended; implemented by the credentials
// store. Called on the prompt's worker thread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/JCredentialsEntry.h"
#include "sockets/jinet/auth/JCredentialsKey.h"

namespace sockets::jinet {

class ICredentialsAcquisitionListener {
public:
    virtual ~ICredentialsAcquisitionListener() = default;

    virtual void onAcquired(const JCredentialsKey& first, const JCredentialsKey& second,
                            const JCredentialsEntry& entry) = 0;
    virtual void onCancelled(const JCredentialsKey& first, const JCredentialsKey& second) = 0;
    virtual void onFailed(const JCredentialsKey& first, const JCredentialsKey& second,
                          const QDResult& result) = 0;
};

}  // namespace sockets::jinet
