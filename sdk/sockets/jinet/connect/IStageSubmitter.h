// Takes each stage that a plan builder makes, in the order the stages are to run, and hands it to
// the attempt's stage director, possibly wrapped. The label names the stage for whoever records
// the plan; the submitters that run stages do not use it. Held by shared pointer by the plan's
// target; scheduler thread of the attempt only.
#pragma once

#include <memory>

#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jinet {

class IStageSubmitter {
public:
    virtual ~IStageSubmitter() = default;

    // stage is never empty; label is a static text ("TCP connect", "SSL", ...).
    virtual void submitStage(const jscheduler::JStageBasePtr& stage, const char* label) = 0;
};

using IStageSubmitterPtr = std::shared_ptr<IStageSubmitter>;

}  // namespace sockets::jinet
