/*
 * Steps through stages_ by index. Start runs the first stage, and each completion reported to the
 * host callbacks starts the next. The last completion, a failure, an owner cancel, a stage giving
 * up or the time-out each set current_ to kNoStage, disarm the time-out and tell the listener
 * once. current_ is the only run state, and every callback checks it first.
 */
#include "sockets/jscheduler/JStageDirector.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

void JStageDirector::setListener(std::weak_ptr<IStageDirectorListener> listener) {
    listener_ = std::move(listener);
}

void JStageDirector::addStage(const JStageBasePtr& stage) {
    QD_REQUIRE(stage != nullptr);
    stage->setHost(host_.get(*this, this));
    stages_.push_back(stage);
}

void JStageDirector::clearStages() {
    stages_.clear();
    current_ = kNoStage;
}

void JStageDirector::start(IScheduler* scheduler, uint32_t timeoutMs) {
    const std::shared_ptr<IStageDirectorListener> listener = listener_.lock();
    startTimeout(scheduler, timeoutMs);
    if (stages_.empty()) {
        current_ = kNoStage;
        cancelTimeout();
        if (listener != nullptr) {
            listener->onStagesCompleted();
        }
        return;
    }
    // current_ is set before the first stage starts, so a stage that reports from inside its own
    // start is already seen as running.
    current_ = 0;
    const JStageBasePtr first = stages_.front();
    first->start(scheduler);
}

void JStageDirector::cancel() {
    if (!isRunning()) {
        return;
    }
    // Holding the stage locally keeps it alive through its cancel and the listener's report, even
    // if stages_ is emptied meanwhile.
    const JStageBasePtr stage = stages_[current_];
    current_ = kNoStage;
    cancelTimeout();
    stage->cancel();
    if (const std::shared_ptr<IStageDirectorListener> listener = listener_.lock()) {
        listener->onStagesCancelled();
    }
}

void JStageDirector::onStageStarted() {}

void JStageDirector::onStageCompleted() {
    if (!isRunning()) {
        return;
    }
    // Example with three stages: a completion at index 2 makes current_ 3, which is not below
    // stages_.size() of 3, so the run ends as completed.
    ++current_;
    if (current_ < stages_.size()) {
        const JStageBasePtr next = stages_[current_];
        next->start(scheduler_);
        return;
    }
    current_ = kNoStage;
    cancelTimeout();
    if (const std::shared_ptr<IStageDirectorListener> listener = listener_.lock()) {
        listener->onStagesCompleted();
    }
}

void JStageDirector::onStageFailed(QDResult result) {
    if (!isRunning()) {
        return;
    }
    current_ = kNoStage;
    cancelTimeout();
    if (const std::shared_ptr<IStageDirectorListener> listener = listener_.lock()) {
        listener->onStagesFailed(std::move(result));
    }
}

void JStageDirector::onStageCancelled() {
    abortRun();
}

uint32_t JStageDirector::getRemainingTime() {
    return JTimeoutHelperT::getRemainingTime();
}

void JStageDirector::getStageProgress(uint32_t& index, uint32_t& count) {
    count = static_cast<uint32_t>(stages_.size());
    // While a stage runs, index is its position; after all three of three complete it equals
    // count, 3.
    index = isRunning() ? static_cast<uint32_t>(current_) : count;
}

void JStageDirector::_onTimeout() {
    abortRun();
}

void JStageDirector::abortRun() {
    if (!isRunning()) {
        return;
    }
    const JStageBasePtr stage = stages_[current_];
    // No stage counts as running before the stage hears of it, so that a notification from inside
    // its cancel is ignored.
    current_ = kNoStage;
    cancelTimeout();
    // The stage is cancelled even when it gave up itself, which is why the test log shows "b
    // cancel" after b's notifyCancelled.
    stage->cancel();
    if (const std::shared_ptr<IStageDirectorListener> listener = listener_.lock()) {
        listener->onStagesAborted();
    }
}

}  // namespace sockets::jscheduler
