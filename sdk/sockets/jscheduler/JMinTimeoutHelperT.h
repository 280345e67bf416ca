// A second one-shot time-out for an owner that already has a JTimeoutHelperT timer, with its own
// deadline, scheduler and handler (_onMinTimeout). The owner sets minScheduler_ before it arms,
// derives from std::enable_shared_from_this and is owned by a shared pointer whenever it arms. The
// pending task holds the owner weakly. Not owned: the scheduler. Scheduler thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/time/QDDeadline.h"
#include "sockets/jscheduler/IMinTimeoutListener.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JMinTimeoutTask.h"
#include "sockets/jscheduler/JTimerReading.h"
#include "sockets/jscheduler/JTimerTaskSlot.h"

namespace sockets::jscheduler {

class JTimeoutHelperTestPeer;

template <class Owner>
class JMinTimeoutHelperT : public IMinTimeoutListener {
public:
    JMinTimeoutHelperT() = default;
    JMinTimeoutHelperT(const JMinTimeoutHelperT&) = delete;
    JMinTimeoutHelperT& operator=(const JMinTimeoutHelperT&) = delete;
    // Disarms a pending time-out.
    ~JMinTimeoutHelperT() override { cancelMinTimeout(); }

    // Disarms a pending time-out, then stores timeoutMs, resets the deadline and arms a fresh task
    // on minScheduler_. No scheduler set, or an owner not owned by a shared pointer, is a failed
    // requirement.
    void startMinTimeout(uint32_t timeoutMs) {
        QD_REQUIRE(minScheduler_ != nullptr);
        // The deadline and the task's due time come from one reading of the scheduler's clock.
        const JTimerReading reading(*minScheduler_);
        const uint64_t dueUs = reading.dueAfter(timeoutMs);
        // A pending task moves instead.
        if (minTimer_.rearm(*minScheduler_, dueUs)) {
            minTimeoutMs_ = timeoutMs;
            minDeadline_.reset(static_cast<int32_t>(timeoutMs), reading.deadlineNow());
            return;
        }
        std::weak_ptr<IMinTimeoutListener> listener = minTimer_.listenerFor(static_cast<Owner&>(*this), this);
        cancelMinTimeout();
        minTimeoutMs_ = timeoutMs;
        minDeadline_ =
            QDDeadline(static_cast<int32_t>(timeoutMs), minScheduler_->getClock(), reading.deadlineNow());
        minTimer_.arm(*minScheduler_, dueUs, std::move(listener));
    }

    // Disarms: the pending task calls nobody and leaves the scheduler. Nothing when none is pending.
    void cancelMinTimeout() { minTimer_.disarm(minScheduler_); }
    // A time-out is pending.
    bool isMinTimeoutArmed() const { return minTimer_.isArmed(); }

    // The pending task fired: forgotten before the handler runs, so the handler may arm again.
    void onMinTimeout() override {
        minTimer_.forget();
        _onMinTimeout();
    }

protected:
    // The owner's handler of this time-out.
    virtual void _onMinTimeout() = 0;

    QDDeadline minDeadline_;              // when this time-out passes; expired until armed
    uint32_t minTimeoutMs_ = 0;           // ms last passed to startMinTimeout
    IScheduler* minScheduler_ = nullptr;  // set by the owner; change it only while disarmed

private:
    friend class JTimeoutHelperTestPeer;

    JTimerTaskSlot<JMinTimeoutTask> minTimer_;
};

}  // namespace sockets::jscheduler
