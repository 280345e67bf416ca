/*
 * Forwards each outcome the base coordinator reports to the coordination listener, skipping it
 * while none is set.
 */
#include "sockets/jhttp/JHttpDataCoordinatorAsyncBase.h"

#include <utility>

namespace sockets::jhttp {

JHttpDataCoordinatorAsyncBase::JHttpDataCoordinatorAsyncBase(JHttpPreDataStageBasePtr preDataStage,
                                                             JHttpStageAsyncReadBodyPtr bodyStage)
    : JHttpDataCoordinatorBase(std::move(preDataStage), bodyStage), asyncBodyStage_(std::move(bodyStage)) {
    // Without this, onStageCompleted leaves the overall time-out running after the head, so a slow
    // body listener would be cancelled by it.
    setKeepTimerForBody(false);
}

void JHttpDataCoordinatorAsyncBase::_notifyCompleted() {
    if (listener_ != nullptr) {
        listener_->handleHttpCompleted();
    }
}

void JHttpDataCoordinatorAsyncBase::_notifyFailed(const QDResult& result) {
    if (listener_ != nullptr) {
        listener_->handleHttpFailed(result);
    }
}

void JHttpDataCoordinatorAsyncBase::_notifyCancelled() {
    if (listener_ != nullptr) {
        listener_->handleHttpCancelled();
    }
}

}  // namespace sockets::jhttp
