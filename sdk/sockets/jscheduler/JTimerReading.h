// One reading of a scheduler's clock, from which a time-out takes both its deadline and its task's
// due time: one clock read per arming instead of two. Scheduler thread only.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace sockets::jscheduler {

class JTimerReading {
public:
    explicit JTimerReading(const IScheduler& scheduler) : nowUs_(scheduler.getClock()->getMicroseconds()) {}

    // The reading as a deadline on the scheduler's clock counts it (ISchedulerClock::now).
    uint32_t deadlineNow() const { return ISchedulerClock::deadlineMilliseconds(nowUs_); }
    // The due time timeoutMs after the reading, in the scheduler's microseconds.
    uint64_t dueAfter(uint32_t timeoutMs) const { return nowUs_ + uint64_t{timeoutMs} * 1000; }

private:
    uint64_t nowUs_;
};

}  // namespace sockets::jscheduler
