#include "sockets/jhttp/JHttpStageReadBase.h"

#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

using jscheduler::ISocketConnectManagerListener;
using jscheduler::ISocketEvent;

JHttpStageReadBase::~JHttpStageReadBase() {
    // The scheduler holds the stage by raw pointer while it watches the connection.
    stopWatching();
}

void JHttpStageReadBase::start(IScheduler* scheduler) {
    cancelled_ = false;
    scheduler_ = scheduler;
    JStageBase::notifyStarted();
    if (socketManager_ == nullptr) {
        notifyFailed(QDResult(QDError::eBadState, "No socket manager for the HTTP stage", QD_LOCATION));
        return;
    }
    rearmInactivityTimer();
    // A copy: the host, told inside, may let the stage and its members go.
    const std::weak_ptr<ISocketConnectManagerListener> listener = connectListener_.get(*this, this);
    connection_.ask(*socketManager_, scheduler, listener);
}

void JHttpStageReadBase::cancel() {
    cancelled_ = true;
    stopWatching();
    cancelTimeout();
}

void JHttpStageReadBase::notifyCompleted() {
    if (endStep()) {
        JStageBase::notifyCompleted();
    }
}

void JHttpStageReadBase::notifyFailed(QDResult result) {
    if (endStep()) {
        JStageBase::notifyFailed(std::move(result));
    }
}

void JHttpStageReadBase::notifyCancelled() {
    if (endStep()) {
        JStageBase::notifyCancelled();
    }
}

void JHttpStageReadBase::handleSocketEvent(const JSocketPtr& /*socket*/, uint32_t events) {
    // The scheduler holds the stage by raw pointer: keep it alive while the host, told inside,
    // may let it go.
    const std::shared_ptr<JHttpStageReadBase> self = weak_from_this().lock();
    if (self == nullptr || cancelled_ || (events & ISocketEvent::eRead) == 0) {
        return;
    }
    handleReadable();
}

void JHttpStageReadBase::handleSocketConnected(const JSocketPtr& socket) {
    if (cancelled_) {
        return;
    }
    if (!connection_.isAsking()) {
        rearmInactivityTimer();
    }
    socket_ = socket;
    const QDResult watched = watchReadable();
    if (watched._isQDResultError()) {
        notifyFailed(QDResult(watched, QDNetworkError::eHTTPError,
                              "Failed to register socket for read monitoring", QD_LOCATION));
        return;
    }
    // A connection that holds nothing yet (a response right after its request) is left to the
    // readiness report: a read now would only come back empty.
    if (socket_->hasPendingInput()) {
        handleReadable();
    }
}

void JHttpStageReadBase::handleSocketConnectFailed(const QDResult& result) {
    notifyFailed(result);
}

void JHttpStageReadBase::_onTimeout() {
    notifyCancelled();
}

void JHttpStageReadBase::reset() {
    socketManager_.reset();
    responseListener_ = nullptr;
    socket_.reset();
    ioTimeout_ = 0;
    cancelled_ = false;
    connection_ = JHttpConnectionRequest();
}

void JHttpStageReadBase::rearmInactivityTimer() {
    if (ioTimeout_ != 0) {
        startTimeout(scheduler_, ioTimeout_);
    }
}

QDResult JHttpStageReadBase::watchReadable() {
    if (socket_ == nullptr) {
        return QDResult(QDError::eUnexpected, "No socket to monitor", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(socket_->monitor(scheduler_, ISocketEvent::eRead, this));
    watching_ = true;
    return QDError::eNoError;
}

void JHttpStageReadBase::stopWatching() {
    if (watching_) {
        watching_ = false;
        // Ending a watch cannot fail: the socket and the scheduler were good for starting it.
        static_cast<void>(socket_->monitor(scheduler_, 0, nullptr));
    }
}

bool JHttpStageReadBase::endStep() {
    if (cancelled_) {
        return false;
    }
    stopWatching();
    cancelTimeout();
    return true;
}

}  // namespace sockets::jhttp
