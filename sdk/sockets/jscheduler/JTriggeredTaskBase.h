// The base of every task that runs when an event is set: it owns its event, which it hands to
// IScheduler::addTriggeredTask together with itself. Setting the event from any thread makes the
// task run once on the scheduler's thread; the derived class supplies executeTask.
#pragma once

#include <memory>

#include "qdrt/threads/QDEvent.h"
#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

class JTriggeredTaskBase : public ISchedulerTask {
public:
    // An event named eventName (may be null), manual-reset or auto-reset, clear and not entered in
    // the table of named events.
    JTriggeredTaskBase(const char* eventName, bool manualReset);

    const std::shared_ptr<QDEvent>& getEvent() const { return event_; }

private:
    std::shared_ptr<QDEvent> event_;  // never null; shared with the scheduler's triggered list
};

}  // namespace sockets::jscheduler
