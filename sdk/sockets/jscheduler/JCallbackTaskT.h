// A scheduler task that calls one operation of a listener it holds weakly: when the listener is
// gone, or was never set or was cleared, or the task is disarmed, running the task does nothing.
// The base of the time-out and period tasks. Scheduler thread only.
#pragma once

#include <memory>
#include <utility>

#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

template <class ListenerT, void (ListenerT::*Callback)()>
class JCallbackTaskT : public ISchedulerTask {
public:
    using Listener = ListenerT;

    // An empty pointer leaves the task calling nobody.
    void setListener(std::weak_ptr<Listener> listener) { listener_ = std::move(listener); }
    const std::weak_ptr<Listener>& getListener() const { return listener_; }
    // A disarmed task runs without calling anybody and keeps its listener for the next arming.
    void setArmed(bool armed) { armed_ = armed; }

    void executeTask(IScheduler* /*scheduler*/) override {
        if (!armed_) {
            return;
        }
        if (const std::shared_ptr<Listener> listener = listener_.lock()) {
            ((*listener).*Callback)();
        }
    }

private:
    std::weak_ptr<Listener> listener_;  // empty until set
    bool armed_ = true;                 // false once disarmed, until armed again
};

}  // namespace sockets::jscheduler
