#include "sockets/jhttp/JHttpPreDataStageBase.h"

#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

JHttpPreDataStageBase::JHttpPreDataStageBase(JHttpCoordinatorBasePtr coordinator)
    : coordinator_(std::move(coordinator)) {
    QD_REQUIRE(coordinator_ != nullptr);
}

void JHttpPreDataStageBase::start(IScheduler* scheduler) {
    cancelled_ = false;
    notifyStarted();
    coordinator_->start(scheduler, getRemainingTime());
}

void JHttpPreDataStageBase::cancel() {
    cancelled_ = true;
    coordinator_->cancel();
}

void JHttpPreDataStageBase::handleHttpCompleted(const JHttpResponse& response) {
    // The body listener, told the head inside, may let the data coordinator and with it this stage
    // go.
    const std::shared_ptr<JHttpPreDataStageBase> self = weak_from_this().lock();
    if (responseListener_ != nullptr) {
        responseListener_->handleResponse(response);
    }
    if (!cancelled_) {
        notifyCompleted();
    }
}

void JHttpPreDataStageBase::handleHttpFailed(const QDResult& result, const JHttpResponse& response) {
    const std::shared_ptr<JHttpPreDataStageBase> self = weak_from_this().lock();
    // The body stage and its listener see the head of a failed exchange too.
    if (responseListener_ != nullptr) {
        responseListener_->handleResponse(response);
    }
    if (!cancelled_) {
        notifyFailed(result);
    }
}

void JHttpPreDataStageBase::handleHttpCancelled() {
    if (!cancelled_) {
        notifyCancelled();
    }
}

}  // namespace sockets::jhttp
