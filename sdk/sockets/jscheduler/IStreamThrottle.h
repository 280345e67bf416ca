// A socket's view of a byte quota for one direction: how much it may move now, and what it moved.
// The select monitor leaves that direction of the socket unwatched while isOpen answers no. Shared
// between the socket and the throttle's owner; used on one scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {

class IScheduler;
class IStreamThrottleListener;

class IStreamThrottle {
public:
    virtual ~IStreamThrottle() = default;

    // Starts a period with nothing used and the periodic release on the scheduler (which must
    // outlive the throttle's start; stop withdraws it). A throttle already started is stopped
    // first. 2005 for a null scheduler.
    virtual QDResult start(IScheduler* scheduler) = 0;
    // Withdraws the periodic release and forgets the scheduler; nothing when not started.
    virtual void stop() = 0;
    // The party told when transfer may go on; held weakly, so a listener that is gone is not told.
    virtual void setListener(const std::weak_ptr<IStreamThrottleListener>& listener) = 0;
    // Forgets the listener only when it is the one given; an empty argument forgets an empty or
    // expired one.
    virtual void clearListener(const std::weak_ptr<IStreamThrottleListener>& listener) = 0;
    // Whether bytes used so far stay below the quota.
    virtual bool isOpen() const = 0;
    // The smaller of the request and what is left of the quota (0 once used reaches or passes it),
    // also stored in granted when it is not null.
    virtual uint64_t getAllowance(uint64_t requested, uint64_t* granted) const = 0;
    // Counts bytes moved; the count stops at its maximum instead of wrapping.
    virtual void consume(uint64_t bytes) = 0;
};

using IStreamThrottlePtr = std::shared_ptr<IStreamThrottle>;

}  // namespace sockets::jscheduler
