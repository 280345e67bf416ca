// A triggered task that calls one operation of an owner it holds weakly: setting its event from any
// thread makes the operation run once on the scheduler's thread; once the owner is gone, running it
// does nothing. The notify tasks of the stream pumps. Its event resets itself when the triggered
// phase sees it, so several sets before a run make one run.
#pragma once

#include <memory>
#include <utility>

#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jscheduler {

template <class Owner, void (Owner::*Operation)()>
class JTriggeredCallbackTaskT : public JTriggeredTaskBase {
public:
    JTriggeredCallbackTaskT(const char* eventName, std::weak_ptr<Owner> owner)
        : JTriggeredTaskBase(eventName, false), owner_(std::move(owner)) {}

    void executeTask(IScheduler* /*scheduler*/) override {
        if (const std::shared_ptr<Owner> owner = owner_.lock()) {
            ((*owner).*Operation)();
        }
    }

private:
    const std::weak_ptr<Owner> owner_;
};

}  // namespace sockets::jscheduler
