// The credentials store as its owners see it (the authentication provider's installer and the
// network instance): a source of user credentials that also takes its prompt and configuration,
// reads the remembered credentials and stops.
#pragma once

#include <memory>

#include "sockets/jinet/auth/ICredentialsSource.h"
#include "sockets/jinet/auth/ICredentialsUI.h"

namespace sockets::jinet {

class JInetConfig;

class IUserCredentialsStore : public ICredentialsSource {
public:
    // As acquireCredentials, but the prompt is shown whatever the cache holds and its answer is
    // kept for this process only, never written to the settings: for a party the store cannot
    // tell from others of its kind (a 407 from the target's own address).
    virtual void promptCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                   jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                   const std::weak_ptr<IAcquireCredentialsListener>& listener) = 0;
    // The prompt for requests that find nothing cached; empty: none (they fail with 2007).
    virtual void setCredentialsUI(const ICredentialsUIPtr& ui) = 0;
    // The network configuration whose persistent context holds the remembered credentials; not
    // owned, it must outlive the store. Null: nothing is read or written.
    virtual void setConfig(JInetConfig* config) = 0;
    // Replaces the cache with the remembered credentials.
    virtual void load() = 0;
    // load, then answers the waiting requests that the new cache can answer.
    virtual void reload() = 0;
    // No prompt starts any more; the prompt being shown is closed, and the call returns once the
    // prompting threads have ended. Waiting requests stay until their time-out.
    virtual void shutdown() = 0;
};

using IUserCredentialsStorePtr = std::shared_ptr<IUserCredentialsStore>;

}  // namespace sockets::jinet
