/*
 * Counts the bytes used against a quota per period. getAllowance and consume read that count and
 * add to it, while setQuota and resetPeriod may reopen the throttle and tell the listener. start
 * queues a periodic release task that calls resetPeriod every kPeriodMs, and stop withdraws it.
 */
#include "sockets/jscheduler/JStreamThrottle.h"

#include <algorithm>
#include <limits>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jscheduler {

namespace {

// Whether two weak pointers share their owner (two empty ones do; an expired one keeps its owner).
bool sameOwner(const std::weak_ptr<IStreamThrottleListener>& first,
               const std::weak_ptr<IStreamThrottleListener>& second) {
    // owner_before compares control blocks, so when neither pointer orders before the other they
    // share one. A pointer to a listener still matches after that listener expires.
    return !first.owner_before(second) && !second.owner_before(first);
}

}  // namespace

void JStreamThrottle::setQuota(uint64_t bytes) {
    quota_ = bytes;
    releaseIfOpen();
}

QDResult JStreamThrottle::start(IScheduler* scheduler) {
    QD_CHECK_PARAMETER(scheduler != nullptr);
    // A second release task would begin periods twice as often.
    stop();
    scheduler_ = scheduler;
    used_ = 0;
    releaseTask_ = std::make_shared<ThrottleReleaseTask>(weakSelfAs<JStreamThrottle>(*this, this));
    scheduler_->schedulePeriodicTask(releaseTask_, kPeriodMs);
    return QDError::eNoError;
}

void JStreamThrottle::stop() {
    if (scheduler_ != nullptr && releaseTask_ != nullptr) {
        scheduler_->removeTask(releaseTask_);
    }
    releaseTask_.reset();
    scheduler_ = nullptr;
}

void JStreamThrottle::setListener(const std::weak_ptr<IStreamThrottleListener>& listener) {
    listener_ = listener;
}

void JStreamThrottle::clearListener(const std::weak_ptr<IStreamThrottleListener>& listener) {
    // An empty argument clears the listener only when it has expired, so a caller can drop a dead
    // listener without holding it.
    const bool empty = sameOwner(listener, std::weak_ptr<IStreamThrottleListener>());
    if (empty ? listener_.expired() : sameOwner(listener, listener_)) {
        listener_.reset();
    }
}

uint64_t JStreamThrottle::getAllowance(uint64_t requested, uint64_t* granted) const {
    // used_ passes the quota after a large consume or a lowered quota. left is then 0 rather than
    // a wrapped difference: quota 1000 with 1500 used gives 0.
    const uint64_t left = used_ < quota_ ? quota_ - used_ : 0;
    const uint64_t allowance = std::min(requested, left);
    if (granted != nullptr) {
        *granted = allowance;
    }
    return allowance;
}

void JStreamThrottle::consume(uint64_t bytes) {
    // Saturating add: used at max-1 plus 10 stays at max, so the throttle stays closed instead of
    // wrapping to a small count.
    used_ = bytes > std::numeric_limits<uint64_t>::max() - used_ ? std::numeric_limits<uint64_t>::max()
                                                                 : used_ + bytes;
}

void JStreamThrottle::resetPeriod() {
    used_ = 0;
    releaseIfOpen();
}

void JStreamThrottle::releaseIfOpen() {
    if (!isOpen()) {
        return;
    }
    if (const std::shared_ptr<IStreamThrottleListener> listener = listener_.lock()) {
        listener->onThrottleReleased();
    }
}

void JStreamThrottle::ThrottleReleaseTask::executeTask(IScheduler* scheduler) {
    if (const std::shared_ptr<JStreamThrottle> throttle = throttle_.lock()) {
        throttle->resetPeriod();
    } else {
        // The throttle is gone, so the task withdraws itself instead of firing every period for
        // nothing.
        scheduler->removeTask(shared_from_this());
    }
}

}  // namespace sockets::jscheduler
