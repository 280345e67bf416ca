// The clock a scheduler measures due times on: a monotonic clock, by default the uptime clock,
// which never jumps when the wall clock is set. Microseconds, so that a pass can wait exactly until
// its next timer is due. It is also a deadline time provider (milliseconds, the low 32 bits), so
// that a test can drive a scheduler and the deadlines of the objects on it with one fake clock.
// Implementations answer from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/time/IDeadlineTimeProvider.h"

namespace sockets::jscheduler {

class ISchedulerClock;
using ISchedulerClockPtr = std::shared_ptr<ISchedulerClock>;

class ISchedulerClock : public IDeadlineTimeProvider {
public:
    // Microseconds since an arbitrary start; never goes back.
    virtual uint64_t getMicroseconds() = 0;

    uint64_t getMilliseconds() { return getMicroseconds() / 1000; }
    uint32_t now() override { return deadlineMilliseconds(getMicroseconds()); }

    // A reading of getMicroseconds as now() gives it, for a deadline on this clock.
    static uint32_t deadlineMilliseconds(uint64_t micros) { return static_cast<uint32_t>(micros / 1000); }

    // The uptime clock, shared by every scheduler made without a clock of its own.
    static const ISchedulerClockPtr& uptime();
};

}  // namespace sockets::jscheduler
