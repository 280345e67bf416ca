// Wraps one ping stage and measures it: from the stage's start to its completion on the given
// monotonic clock, told to the timing listener as kPingTime before the completion is passed on.
// Failures and give-ups are passed on unchanged, unmeasured. Owns the wrapped stage, which holds
// it weakly as its host; points at the listener, which must outlive the attempt. Owned by a shared
// pointer; scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ITimingEventListener.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JStageInterceptorBase.h"

namespace sockets::jinet {

class JPingStageInterceptor : public jscheduler::JStageInterceptorBase {
public:
    // listener: raw, not owned, never null. clock: never empty.
    JPingStageInterceptor(ITimingEventListener* listener, jscheduler::ISchedulerClockPtr clock);
    JPingStageInterceptor(const JPingStageInterceptor&) = delete;
    JPingStageInterceptor& operator=(const JPingStageInterceptor&) = delete;

    // Reports itself started, then notes the start time.
    void onStageStarted() override;
    // Tells the listener the ms since the start, then reports itself completed.
    void onStageCompleted() override;
    void onStageFailed(QDResult result) override;
    void onStageCancelled() override;

private:
    ITimingEventListener* const listener_;        // not owned
    const jscheduler::ISchedulerClockPtr clock_;  // never empty
    uint64_t startMs_ = 0;                        // on clock_, at the wrapped stage's start
};

}  // namespace sockets::jinet
