/*
 * Keeps one holder's state in two flags so that every call into the shared semaphore fits that
 * state. acquire runs only from idle, and release only from pending or acquired. This keeps the
 * lock from taking two permits or returning one it never had.
 */
#include "sockets/jinet/utility/JAsyncSemaphoreLock.h"

namespace sockets::jinet {

JAsyncSemaphoreLock::JAsyncSemaphoreLock(const JAsyncSemaphorePtr& semaphore, ISemaphoreListener* owner)
    : semaphore_(semaphore), owner_(owner) {}

JAsyncSemaphoreLock::~JAsyncSemaphoreLock() {
    // A pending or held permit goes back to the semaphore here, so destroying the lock never loses
    // it.
    release();
}

void JAsyncSemaphoreLock::acquire(jscheduler::IScheduler* scheduler) {
    if (pending_ || acquired_) {
        return;
    }
    // Set before the call because a free permit is granted inside it: handleSemaphoreAcquired then
    // clears pending and sets acquired. Setting it afterwards would leave both flags true.
    pending_ = true;
    semaphore_->acquire(scheduler, this);
}

void JAsyncSemaphoreLock::release() {
    if (!pending_ && !acquired_) {
        return;
    }
    pending_ = false;
    acquired_ = false;
    semaphore_->release(this);
}

void JAsyncSemaphoreLock::handleSemaphoreAcquired() {
    pending_ = false;
    acquired_ = true;
    owner_->handleSemaphoreAcquired();
}

}  // namespace sockets::jinet
