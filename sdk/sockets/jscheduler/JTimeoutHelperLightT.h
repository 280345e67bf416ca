// The lean time-out helper: one pending task and no stored scheduler or deadline; the owner passes
// the scheduler to every call and disarms before it goes (a task left queued only finds its
// listener gone). The owner derives from std::enable_shared_from_this, is owned by a shared pointer
// whenever it arms, and implements _onTimeout. Scheduler thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ITimeoutListener.h"
#include "sockets/jscheduler/JTimeoutTask.h"
#include "sockets/jscheduler/JTimerReading.h"
#include "sockets/jscheduler/JTimerTaskSlot.h"

namespace sockets::jscheduler {

template <class Owner>
class JTimeoutHelperLightT : public ITimeoutListener {
public:
    JTimeoutHelperLightT() = default;
    JTimeoutHelperLightT(const JTimeoutHelperLightT&) = delete;
    JTimeoutHelperLightT& operator=(const JTimeoutHelperLightT&) = delete;

    // Disarms a pending task on scheduler, then arms a fresh one for timeoutMs. A null scheduler,
    // or an owner not owned by a shared pointer, is a failed requirement.
    void startTimeout(IScheduler* scheduler, uint32_t timeoutMs) {
        QD_REQUIRE(scheduler != nullptr);
        const uint64_t dueUs = JTimerReading(*scheduler).dueAfter(timeoutMs);
        // A pending task moves instead.
        if (timer_.rearm(*scheduler, dueUs)) {
            return;
        }
        std::weak_ptr<ITimeoutListener> listener = timer_.listenerFor(static_cast<Owner&>(*this), this);
        cancelTimeout(scheduler);
        timer_.arm(*scheduler, dueUs, std::move(listener));
    }

    // Disarms the pending task, which was armed on scheduler. Nothing when none is pending.
    void cancelTimeout(IScheduler* scheduler) { timer_.disarm(scheduler); }

    // The pending task fired: forgotten before the handler runs, so the handler may arm again.
    void onTimeout() override {
        timer_.forget();
        _onTimeout();
    }

protected:
    // The owner's time-out handler.
    virtual void _onTimeout() = 0;

private:
    JTimerTaskSlot<JTimeoutTask> timer_;
};

}  // namespace sockets::jscheduler
