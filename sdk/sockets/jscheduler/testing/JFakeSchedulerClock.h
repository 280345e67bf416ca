// Test helper: a scheduler clock that moves only when the test moves it. Hand the same clock to a
// JScheduler and, through JTimeoutHelperTestPeer, to the deadlines of the objects on it. For test
// programs only; safe to read from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "sockets/jscheduler/ISchedulerClock.h"

namespace sockets::jscheduler {

class JFakeSchedulerClock : public ISchedulerClock {
public:
    // Starts well away from 0, so that arithmetic below the start would show.
    explicit JFakeSchedulerClock(uint64_t startMs = 1000000) : nowUs_(startMs * 1000) {}

    uint64_t getMicroseconds() override { return nowUs_.load(); }

    void advance(uint64_t ms) { nowUs_ += ms * 1000; }
    // For timers armed in the middle of a millisecond, whose due times differ from the
    // millisecond deadlines armed with them.
    void advanceMicroseconds(uint64_t us) { nowUs_ += us; }

private:
    std::atomic<uint64_t> nowUs_;  // microseconds on the fake clock
};

}  // namespace sockets::jscheduler
