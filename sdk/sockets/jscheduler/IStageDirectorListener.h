// The owner of a stage director hears how the whole sequence ended, exactly once per run: the last
// stage completed, a stage failed, the owner cancelled, or the run was aborted (the overall
// time-out expired, or a stage gave up). Held weakly by the director; scheduler thread only.
#pragma once

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {

class IStageDirectorListener {
public:
    virtual ~IStageDirectorListener() = default;

    virtual void onStagesCompleted() = 0;
    // The failed stage's result, unchanged.
    virtual void onStagesFailed(QDResult result) = 0;
    virtual void onStagesCancelled() = 0;
    virtual void onStagesAborted() = 0;
};

}  // namespace sockets::jscheduler
