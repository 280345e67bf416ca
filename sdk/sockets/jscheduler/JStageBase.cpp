/*
 * Forwards a stage's reports and queries to its host through a weak pointer, locked anew on each
 * call, so once the host is gone every notification does nothing, getRemainingTime gives 0 and
 * getStageProgress leaves its outputs as they were.
 */
#include "sockets/jscheduler/JStageBase.h"

#include <utility>

namespace sockets::jscheduler {

void JStageBase::notifyStarted() {
    // The locked pointer keeps the host alive for the whole call, even if the host's reaction to
    // the notification drops the last other owner.
    if (const std::shared_ptr<IStageHost> host = host_.lock()) {
        host->onStageStarted();
    }
}

void JStageBase::notifyCompleted() {
    if (const std::shared_ptr<IStageHost> host = host_.lock()) {
        host->onStageCompleted();
    }
}

void JStageBase::notifyFailed(QDResult result) {
    if (const std::shared_ptr<IStageHost> host = host_.lock()) {
        host->onStageFailed(std::move(result));
    }
}

void JStageBase::notifyCancelled() {
    if (const std::shared_ptr<IStageHost> host = host_.lock()) {
        host->onStageCancelled();
    }
}

void JStageBase::setHost(std::weak_ptr<IStageHost> host) {
    host_ = std::move(host);
}

uint32_t JStageBase::getRemainingTime() const {
    const std::shared_ptr<IStageHost> host = host_.lock();
    return host != nullptr ? host->getRemainingTime() : 0;
}

void JStageBase::getStageProgress(uint32_t& index, uint32_t& count) const {
    if (const std::shared_ptr<IStageHost> host = host_.lock()) {
        host->getStageProgress(index, count);
    }
}

}  // namespace sockets::jscheduler
