// The host manager's report to its server agent, so that the agent can dispatch its queues. Held
// weakly by the manager. Scheduler thread only.
#pragma once

namespace comm::http {

class IHttpsHostManagerListener {
public:
    virtual ~IHttpsHostManagerListener() = default;

    // A host became idle: it connected or finished a request.
    virtual void onHostIdle() = 0;
    // A connection attempt failed.
    virtual void onConnectAttemptFailed() = 0;
    // A busy host was lost: it closed or failed while running a request.
    virtual void onHostLost() = 0;
};

}  // namespace comm::http
