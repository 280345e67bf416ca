// A scheduler task that calls one operation of a listener it holds weakly: when the listener is
// gone, or was never set or was cleared, running the task does nothing. The base of the time-out
// and period tasks. Scheduler thread only.
#pragma once

#include <memory>
#include <utility>

#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

template <class ListenerT, void (ListenerT::*Callback)()>
class JCallbackTaskT : public ISchedulerTask {
public:
    using Listener = ListenerT;

    // An empty pointer disarms the task: it then runs without calling anybody.
    void setListener(std::weak_ptr<Listener> listener) { listener_ = std::move(listener); }

    void executeTask(IScheduler* /*scheduler*/) override {
        if (const std::shared_ptr<Listener> listener = listener_.lock()) {
            ((*listener).*Callback)();
        }
    }

private:
    std::weak_ptr<Listener> listener_;  // empty until set
};

}  // namespace sockets::jscheduler
