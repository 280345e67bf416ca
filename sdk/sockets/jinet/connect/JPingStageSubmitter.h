// The submitter of ping stages: wraps each stage in a JPingStageInterceptor that measures it for
// the timing listener, and appends the interceptor to the attempt's stage director. Shares the
// director; points at the listener, which must outlive the attempt. Scheduler thread only.
#pragma once

#include "sockets/jinet/connect/IStageSubmitter.h"
#include "sockets/jinet/connect/ITimingEventListener.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

class JPingStageSubmitter : public IStageSubmitter {
public:
    // listener: raw, not owned, never null. Stages are timed on clock (the uptime clock by default).
    JPingStageSubmitter(jscheduler::JStageDirectorPtr director, ITimingEventListener* listener,
                        jscheduler::ISchedulerClockPtr clock = jscheduler::ISchedulerClock::uptime());
    JPingStageSubmitter(const JPingStageSubmitter&) = delete;
    JPingStageSubmitter& operator=(const JPingStageSubmitter&) = delete;

    // Appends nothing when the interceptor cannot be allocated.
    void submitStage(const jscheduler::JStageBasePtr& stage, const char* label) override;

private:
    const jscheduler::JStageDirectorPtr director_;  // never empty
    ITimingEventListener* const listener_;          // not owned
    const jscheduler::ISchedulerClockPtr clock_;    // never empty
};

}  // namespace sockets::jinet
