// A stage's request for its connection, which remembers whether a hand-over comes inside the
// request itself: the stage armed its inactivity time-out just before and need not re-arm it then.
// Scheduler thread only.
#pragma once

#include <memory>

#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/ISocketConnectManagerListener.h"

namespace sockets::jhttp {

class JHttpConnectionRequest {
public:
    // Asks manager for the connection for listener, the stage that holds this request.
    void ask(jscheduler::ISocketConnectManager& manager, jscheduler::IScheduler* scheduler,
             const std::weak_ptr<jscheduler::ISocketConnectManagerListener>& listener) {
        asking_ = true;
        manager.connect(scheduler, listener);
        // The host, told inside, may have let the stage and this request go.
        if (!listener.expired()) {
            asking_ = false;
        }
    }

    // A hand-over now comes inside ask.
    bool isAsking() const { return asking_; }

private:
    bool asking_ = false;
};

}  // namespace sockets::jhttp
