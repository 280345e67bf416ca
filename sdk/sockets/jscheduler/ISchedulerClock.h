// The clock a scheduler measures due times on: milliseconds on a monotonic clock, by default the
// uptime clock, which never jumps when the wall clock is set. It is also a deadline time provider
// (the low 32 bits), so that a test can drive a scheduler and the deadlines of the objects on it
// with one fake clock. Implementations answer from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/time/IDeadlineTimeProvider.h"

namespace sockets::jscheduler {

class ISchedulerClock;
using ISchedulerClockPtr = std::shared_ptr<ISchedulerClock>;

class ISchedulerClock : public IDeadlineTimeProvider {
public:
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t getMilliseconds() = 0;

    uint32_t now() override { return static_cast<uint32_t>(getMilliseconds()); }

    // The uptime clock, shared by every scheduler made without a clock of its own.
    static ISchedulerClockPtr uptime();
};

}  // namespace sockets::jscheduler
