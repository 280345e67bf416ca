// A stage that wraps another stage and hosts it itself, so that it can look at or change the
// wrapped stage's outcome before passing it on with its own notifications. start and cancel go
// to the wrapped stage; a concrete interceptor implements the four stage outcomes. Owned by a
// shared pointer (before setInterceptedStage); it holds the wrapped stage, which holds it weakly.
// Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/IStageHost.h"
#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jscheduler {

class JStageInterceptorBase : public JStageBase,
                              public IStageHost,
                              public std::enable_shared_from_this<JStageInterceptorBase> {
public:
    // Starts or cancels the wrapped stage; nothing without one.
    void start(IScheduler* scheduler) override;
    void cancel() override;

    // Stores stage and becomes its host. An interceptor not owned by a shared pointer is a failed
    // requirement.
    void setInterceptedStage(const JStageBasePtr& stage);

    // This interceptor's own host's answers: 0, and the outputs untouched, without one.
    uint32_t getRemainingTime() override;
    void getStageProgress(uint32_t& index, uint32_t& count) override;

protected:
    JStageBasePtr interceptedStage_;  // empty until set
};

}  // namespace sockets::jscheduler
