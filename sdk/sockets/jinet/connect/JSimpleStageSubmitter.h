// The submitter of ordinary stages: appends each stage to the attempt's stage director as it is.
// Shares the director; scheduler thread of the attempt only.
#pragma once

#include "sockets/jinet/connect/IStageSubmitter.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

class JSimpleStageSubmitter : public IStageSubmitter {
public:
    explicit JSimpleStageSubmitter(jscheduler::JStageDirectorPtr director);

    void submitStage(const jscheduler::JStageBasePtr& stage, const char* label) override;

private:
    const jscheduler::JStageDirectorPtr director_;  // never empty
};

}  // namespace sockets::jinet
