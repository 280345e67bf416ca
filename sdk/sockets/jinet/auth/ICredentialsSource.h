// Where proxy authentication takes credentials from: the credentials store (user credentials) or
// the system credentials (logon credentials). Every request names two keys, the first and the
// second (which may be left out, JCredentialsKey::isGiven). Only the first, the key of the party
// that asks (JCredentialsKeyPair::proxyKey), answers from what is at hand; the second, the realm
// key, only pre-fills a prompt and is kept beside the answer, since a realm is whatever the party
// claims.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/auth/IAcquireCredentialsListener.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class ICredentialsSource {
public:
    virtual ~ICredentialsSource() = default;

    // Whether credentials are at hand under the first key.
    virtual bool hasCredentials(const JCredentialsKey& first, const JCredentialsKey& second) = 0;
    // Answers from what is at hand only, before returning: handleCredentialsAcquired, or
    // handleCredentialsFailed with 2008 "No credentials". listener is not kept.
    virtual void getCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                IAcquireCredentialsListener* listener) = 0;
    // Answers at once when it can; otherwise the answer, or handleCredentialsTimeout once timeoutMs
    // (0xFFFFFFFF: never) have passed, comes later on scheduler's thread, which is the caller's. A
    // listener that is gone by then hears nothing.
    virtual void acquireCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                    jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                    const std::weak_ptr<IAcquireCredentialsListener>& listener) = 0;
    // Withdraws the listener's oldest waiting request made with this first key; it hears nothing
    // more. On the request's scheduler thread.
    virtual void cancelRequest(const JCredentialsKey& first, const JCredentialsKey& second,
                               jscheduler::IScheduler* scheduler, IAcquireCredentialsListener* listener) = 0;
    // The proxy refused what it was given: the credentials under the first key are forgotten, and
    // under the second where it holds the same ones.
    virtual void invalidateCredentials(const JCredentialsKey& first, const JCredentialsKey& second) = 0;
};

using ICredentialsSourcePtr = std::shared_ptr<ICredentialsSource>;

}  // namespace sockets::jinet
