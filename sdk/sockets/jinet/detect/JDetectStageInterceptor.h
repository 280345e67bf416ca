// Wraps one stage of a detector's plan and logs, at info level, the stage's start and how it ended
// under the detector's description; a stage without a name logs nothing. The notifications are then
// passed on unchanged. Scheduler thread of the run only.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JStageInterceptorBase.h"

namespace sockets::jinet {

class JDetectStageInterceptor : public jscheduler::JStageInterceptorBase {
public:
    JDetectStageInterceptor(QDString stageName, QDString description);
    JDetectStageInterceptor(const JDetectStageInterceptor&) = delete;
    JDetectStageInterceptor& operator=(const JDetectStageInterceptor&) = delete;

    void onStageStarted() override;
    void onStageCompleted() override;
    void onStageFailed(QDResult result) override;
    void onStageCancelled() override;

private:
    // "Detect: name to description stage i/n >outcome<".
    void logOutcome(const char* outcome) const;

    const QDString stageName_;    // empty: nothing logged
    const QDString description_;  // the detector's
};

}  // namespace sockets::jinet
