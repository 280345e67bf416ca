// The source of logon credentials: it stands for the system's own credentials, which it cannot
// hand out, so it always has them and every request hears handleLogonCredentials at once. No
// state; any thread.
#pragma once

#include "sockets/jinet/auth/ICredentialsSource.h"

namespace sockets::jinet {

class JSystemCredentials : public ICredentialsSource {
public:
    // Always true.
    bool hasCredentials(const JCredentialsKey& first, const JCredentialsKey& second) override;
    // handleLogonCredentials, at once.
    void getCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                        IAcquireCredentialsListener* listener) override;
    // handleLogonCredentials, at once, when the listener still exists.
    void acquireCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                            jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                            const std::weak_ptr<IAcquireCredentialsListener>& listener) override;
    // Nothing waits and nothing is kept: both do nothing.
    void cancelRequest(const JCredentialsKey& first, const JCredentialsKey& second,
                       jscheduler::IScheduler* scheduler, IAcquireCredentialsListener* listener) override;
    void invalidateCredentials(const JCredentialsKey& first, const JCredentialsKey& second) override;
};

}  // namespace sockets::jinet
