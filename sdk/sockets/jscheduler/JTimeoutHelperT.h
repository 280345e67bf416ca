// Gives an owner class a one-shot time-out on a scheduler that it arms and disarms by name, and a
// deadline to tell what is left. The owner derives from JTimeoutHelperT<Owner> (first among its
// bases) and from std::enable_shared_from_this, is owned by a shared pointer whenever it arms, and
// implements _onTimeout. The pending task holds the owner weakly: a time-out that fires after the
// owner is gone calls nobody. Not owned: the scheduler, which must outlive the owner. Scheduler
// thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/time/QDDeadline.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ITimeoutListener.h"
#include "sockets/jscheduler/JTimeoutTask.h"
#include "sockets/jscheduler/JTimerReading.h"
#include "sockets/jscheduler/JTimerTaskSlot.h"

namespace sockets::jscheduler {

class JTimeoutHelperTestPeer;

template <class Owner>
class JTimeoutHelperT : public ITimeoutListener {
public:
    JTimeoutHelperT() = default;
    JTimeoutHelperT(const JTimeoutHelperT&) = delete;
    JTimeoutHelperT& operator=(const JTimeoutHelperT&) = delete;
    // Disarms a pending time-out.
    ~JTimeoutHelperT() override { cancelTimeout(); }

    // Disarms a pending time-out, then stores scheduler, resets the deadline to timeoutMs from now
    // (0xFFFFFFFF: a deadline that never passes) on the scheduler's clock and arms a fresh one-shot task for
    // timeoutMs. A null scheduler, or an owner not owned by a shared pointer, is a failed requirement.
    void startTimeout(IScheduler* scheduler, uint32_t timeoutMs) {
        QD_REQUIRE(scheduler != nullptr);
        // The deadline and the task's due time come from one reading of the clock the scheduler
        // fires the task by.
        const JTimerReading reading(*scheduler);
        const uint64_t dueUs = reading.dueAfter(timeoutMs);
        // Re-armed on the same scheduler (as after every read), the pending task moves instead.
        const bool sameScheduler = scheduler == scheduler_;
        if (!sameScheduler || !timer_.rearm(*scheduler, dueUs)) {
            std::weak_ptr<ITimeoutListener> listener = timer_.listenerFor(static_cast<Owner&>(*this), this);
            cancelTimeout();
            scheduler_ = scheduler;
            timer_.arm(*scheduler, dueUs, std::move(listener));
        }
        // The same scheduler has the same clock, which the deadline keeps.
        if (sameScheduler) {
            deadline_.reset(static_cast<int32_t>(timeoutMs), reading.deadlineNow());
        } else {
            deadline_ =
                QDDeadline(static_cast<int32_t>(timeoutMs), scheduler->getClock(), reading.deadlineNow());
        }
    }

    // Disarms: the pending task calls nobody and leaves the scheduler. Nothing when none is pending.
    void cancelTimeout() { timer_.disarm(scheduler_); }
    // Lets go of the pending task without touching it or the scheduler, for an owner destroyed off
    // the scheduler's thread: the task still fires when due and finds its weakly held owner gone.
    // Any thread; the owner is being destroyed, so nothing else uses it.
    void abandonTimeout() { timer_.forget(); }

    // Milliseconds left on the deadline: 0 once it has passed, 0xFFFFFFFF when it never passes.
    uint32_t getRemainingTime() const { return deadline_.getRemaining(); }

    // The pending task fired: it is forgotten before the handler runs, so the handler may arm again.
    void onTimeout() override {
        timer_.forget();
        _onTimeout();
    }

protected:
    // The owner's time-out handler.
    virtual void _onTimeout() = 0;

    IScheduler* scheduler_ = nullptr;  // the last scheduler armed on; null until then
    QDDeadline deadline_;              // when the time-out passes; expired until armed

private:
    friend class JTimeoutHelperTestPeer;

    JTimerTaskSlot<JTimeoutTask> timer_;
};

}  // namespace sockets::jscheduler
