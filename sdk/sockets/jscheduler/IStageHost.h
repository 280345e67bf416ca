// What runs stages and hears how each ends: a stage director, or an interceptor around one stage.
// The notifications carry no stage: a host knows from its own state which stage runs. Stages hold
// their host weakly; scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {

class IStageHost {
public:
    virtual ~IStageHost() = default;

    virtual void onStageStarted() = 0;
    virtual void onStageCompleted() = 0;
    virtual void onStageFailed(QDResult result) = 0;
    // The stage gave up.
    virtual void onStageCancelled() = 0;
    // Milliseconds left of the host's overall time-out; 0 once it has passed.
    virtual uint32_t getRemainingTime() = 0;
    // The position of the running stage counted from 0 (count when none runs), and the count.
    virtual void getStageProgress(uint32_t& index, uint32_t& count) = 0;
};

}  // namespace sockets::jscheduler
