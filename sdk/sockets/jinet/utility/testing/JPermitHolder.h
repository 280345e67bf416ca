// Test helper: holds a permit of a JAsyncSemaphore (or waits for one) from construction until
// destruction, as another coordinator of the configuration would. For test programs only; made,
// used and destroyed on the scheduler thread it asks on.
#pragma once

#include "sockets/jinet/utility/ISemaphoreListener.h"
#include "sockets/jinet/utility/JAsyncSemaphore.h"
#include "sockets/jinet/utility/JAsyncSemaphoreLock.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet::testing {

class JPermitHolder : public ISemaphoreListener {
public:
    JPermitHolder(const JAsyncSemaphorePtr& semaphore, jscheduler::IScheduler* scheduler)
        : lock_(semaphore, this) {
        lock_.acquire(scheduler);
    }
    void handleSemaphoreAcquired() override { granted = true; }
    bool granted = false;  // the permit is held

private:
    JAsyncSemaphoreLock lock_;
};

}  // namespace sockets::jinet::testing
