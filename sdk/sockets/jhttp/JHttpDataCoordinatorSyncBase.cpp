/*
 * Passes the base coordinator's completion, failure and cancellation hooks on to an optional data
 * listener. Success and failure carry the head from getResponse(), and completion also hands over
 * the body block shared with the body stage.
 */
#include "sockets/jhttp/JHttpDataCoordinatorSyncBase.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

JHttpDataCoordinatorSyncBase::JHttpDataCoordinatorSyncBase(JHttpPreDataStageBasePtr preDataStage,
                                                           JHttpStageReadBodyBasePtr bodyStage,
                                                           std::shared_ptr<QDMemBlock> body)
    : JHttpDataCoordinatorBase(std::move(preDataStage), std::move(bodyStage)), body_(std::move(body)) {
    // The body block is required here, so _notifyCompleted can pass it on without checking it.
    QD_REQUIRE(body_ != nullptr);
}

void JHttpDataCoordinatorSyncBase::_notifyCompleted() {
    // With no listener set, the outcome is dropped without notice.
    if (dataListener_ != nullptr) {
        dataListener_->handleHttpCompleted(getResponse(), body_);
    }
}

void JHttpDataCoordinatorSyncBase::_notifyFailed(const QDResult& result) {
    if (dataListener_ != nullptr) {
        dataListener_->handleHttpFailed(result, getResponse());
    }
}

void JHttpDataCoordinatorSyncBase::_notifyCancelled() {
    if (dataListener_ != nullptr) {
        dataListener_->handleHttpCancelled();
    }
}

}  // namespace sockets::jhttp
