// Test helper: moves a fake clock one millisecond at a time and runs a pass of its scheduler after
// each step, so that every timer fires at exactly the millisecond it is due. For test programs
// only; the scheduler's thread.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jscheduler {

inline void runFakeMilliseconds(JFakeSchedulerClock& clock, IScheduler& scheduler, uint64_t ms) {
    for (uint64_t step = 0; step < ms; ++step) {
        clock.advance(1);
        scheduler.runOnce(0);
    }
}

}  // namespace sockets::jscheduler
