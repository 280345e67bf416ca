// One holder's handle on a JAsyncSemaphore: idle, pending (a request is queued or under way) or
// acquired (the permit is held). The owner is told when the permit is acquired; it never hears of
// a grant after it has released. Lives on the one scheduler thread that uses it; every call,
// destruction included, happens there. Shares the semaphore; points at the owner, which must
// outlive it.
#pragma once

#include <memory>

#include "sockets/jinet/utility/ISemaphoreListener.h"
#include "sockets/jinet/utility/JAsyncSemaphore.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class JAsyncSemaphoreLock : public ISemaphoreListener {
public:
    // Idle.
    JAsyncSemaphoreLock(const JAsyncSemaphorePtr& semaphore, ISemaphoreListener* owner);
    // Releases as release does, then drops the semaphore.
    ~JAsyncSemaphoreLock() override;
    JAsyncSemaphoreLock(const JAsyncSemaphoreLock&) = delete;
    JAsyncSemaphoreLock& operator=(const JAsyncSemaphoreLock&) = delete;

    // Requests the permit: granted inside this call (the owner told here) when one is free, else
    // later on scheduler. Nothing happens while a request is pending or the permit held, so the
    // lock never holds two.
    void acquire(jscheduler::IScheduler* scheduler);
    // Pending: withdraws the request. Acquired: gives the permit back. Idle: nothing.
    void release();

    // The grant: the lock holds the permit and tells its owner.
    void handleSemaphoreAcquired() override;

private:
    JAsyncSemaphorePtr semaphore_;  // shared with the configuration and the other locks
    ISemaphoreListener* owner_;     // not owned
    bool pending_ = false;          // a request is queued or its grant is under way
    bool acquired_ = false;         // the permit is held
};

}  // namespace sockets::jinet
