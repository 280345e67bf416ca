// Passes a fail-over run's advisory reports on to a listener held weakly, so that a socket
// provider that went while its connection ran is not called. The binder that owns it gives the
// coordinator its address. Scheduler thread of the run.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/connect/IConnectAdvisoryListener.h"

namespace sockets::jinet {

class JWeakAdvisoryListener : public IConnectAdvisoryListener {
public:
    void setTarget(const std::weak_ptr<IConnectAdvisoryListener>& target) { target_ = target; }
    // Null when no target was given, so the coordinator tells nobody.
    IConnectAdvisoryListener* get() { return target_.expired() ? nullptr : this; }

    void handleConnectSucceeded(uint32_t index, const jscheduler::JSocketPtr& socket) override {
        if (const std::shared_ptr<IConnectAdvisoryListener> target = target_.lock()) {
            target->handleConnectSucceeded(index, socket);
        }
    }
    void handleConnectFailed() override {
        if (const std::shared_ptr<IConnectAdvisoryListener> target = target_.lock()) {
            target->handleConnectFailed();
        }
    }

private:
    std::weak_ptr<IConnectAdvisoryListener> target_;
};

}  // namespace sockets::jinet
