// Test helper: a stage submitter that runs nothing and records each stage handed to it, with its
// label, into a journal that several submitters may share (the plan's ordinary and ping
// submitters), so that a test sees the whole plan in order. For test programs only; one thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/IStageSubmitter.h"
#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jinet::testing {

struct JSubmittedStage {
    std::string label;
    jscheduler::JStageBasePtr stage;
    bool ping;  // handed to the ping submitter
};

class JRecordingStageSubmitter : public IStageSubmitter {
public:
    // journal: shared with the test, which reads it; ping: this is the target's ping submitter.
    JRecordingStageSubmitter(std::shared_ptr<std::vector<JSubmittedStage>> journal, bool ping)
        : journal_(std::move(journal)), ping_(ping) {}

    void submitStage(const jscheduler::JStageBasePtr& stage, const char* label) override {
        journal_->push_back({label, stage, ping_});
    }

private:
    const std::shared_ptr<std::vector<JSubmittedStage>> journal_;
    const bool ping_;
};

}  // namespace sockets::jinet::testing
