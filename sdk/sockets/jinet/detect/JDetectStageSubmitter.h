// Puts each stage of a detector's plan into the detector's stage director, wrapped in a
// JDetectStageInterceptor that logs it under the detector's description. Shares the director.
// Scheduler thread of the run only.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/IStageSubmitter.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

class JDetectStageSubmitter : public IStageSubmitter {
public:
    JDetectStageSubmitter(QDString description, jscheduler::JStageDirectorPtr director);
    JDetectStageSubmitter(const JDetectStageSubmitter&) = delete;
    JDetectStageSubmitter& operator=(const JDetectStageSubmitter&) = delete;

    // label may be null: the stage is wrapped but logs nothing.
    void submitStage(const jscheduler::JStageBasePtr& stage, const char* label) override;

private:
    const QDString description_;
    const jscheduler::JStageDirectorPtr director_;
};

}  // namespace sockets::jinet
