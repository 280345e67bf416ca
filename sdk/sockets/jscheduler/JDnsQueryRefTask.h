// A host look-up that reports to a weakly held listener: its completion, on the scheduler's
// thread, tells the listener the addresses or the failure, or nobody when the listener is gone or
// was cleared.
#pragma once

#include <memory>

#include "sockets/jscheduler/IDnsQueryListener.h"
#include "sockets/jscheduler/JDnsQueryTaskBase.h"

namespace sockets::jscheduler {

class JDnsQueryRefTask : public JDnsQueryTaskBase {
public:
    void setListener(const std::weak_ptr<IDnsQueryListener>& listener) { listener_ = listener; }
    void clearListener() override;
    // The completion's report: the failure (a copy of the task's result) when it is not 2000, else
    // the two lists.
    virtual void notifyListener();

    void executeTask(IScheduler* scheduler) override;

private:
    std::weak_ptr<IDnsQueryListener> listener_;  // scheduler thread only
};

}  // namespace sockets::jscheduler
