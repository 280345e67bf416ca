/*
 * Passes start and cancel on to the wrapped stage when one is set, and makes itself that stage's
 * host. Remaining time and progress answer from JStageBase itself, not from the wrapped stage.
 */
#include "sockets/jscheduler/JStageInterceptorBase.h"

#include <utility>

#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jscheduler {

void JStageInterceptorBase::start(IScheduler* scheduler) {
    // The local copy keeps the stage alive through the call, even if the call replaces
    // interceptedStage_.
    if (const JStageBasePtr stage = interceptedStage_) {
        stage->start(scheduler);
    }
}

void JStageInterceptorBase::cancel() {
    if (const JStageBasePtr stage = interceptedStage_) {
        stage->cancel();
    }
}

void JStageInterceptorBase::setInterceptedStage(const JStageBasePtr& stage) {
    std::weak_ptr<IStageHost> host = weakSelfAs<IStageHost>(*this, this);
    interceptedStage_ = stage;
    if (stage != nullptr) {
        stage->setHost(std::move(host));
    }
}

uint32_t JStageInterceptorBase::getRemainingTime() {
    return JStageBase::getRemainingTime();
}

void JStageInterceptorBase::getStageProgress(uint32_t& index, uint32_t& count) {
    JStageBase::getStageProgress(index, count);
}

}  // namespace sockets::jscheduler
