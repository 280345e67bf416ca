#include "sockets/jhttp/JHttpStageSendRequest.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JAsyncBuffer.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jhttp {

using jscheduler::ISocketConnectManagerListener;
using jscheduler::JAsyncBufferPtr;

JHttpStageSendRequest::~JHttpStageSendRequest() {
    // The scheduler holds the stage by raw pointer while it watches the connection.
    stopWatching();
}

QDResult JHttpStageSendRequest::initialize(JHttpRequest& request) {
    QD_RETURN_IF_ERROR(request.createStream(head_, stream_));
    return QDError::eNoError;
}

void JHttpStageSendRequest::reset() {
    stream_.reset();
    socketManager_.reset();
    socket_.reset();
    connection_ = JHttpConnectionRequest();
    ioTimeout_ = 0;
    readerDone_ = false;
    wroteSinceArmed_ = false;
}

void JHttpStageSendRequest::start(IScheduler* scheduler) {
    JStageBase::notifyStarted();
    scheduler_ = scheduler;
    readerDone_ = false;
    running_ = true;
    if (stream_ == nullptr || socketManager_ == nullptr) {
        notifyFailed(QDResult(QDError::eBadState, "HTTP send stage started without request or socket manager",
                              QD_LOCATION));
        return;
    }
    const QDResult started = stream_->start(scheduler, streamListener_.get(*this, this));
    if (started._isQDResultError()) {
        notifyFailed(started);
        return;
    }
    rearmInactivityTimer();
    // A copy: the host, told inside, may let the stage and its members go.
    const std::weak_ptr<ISocketConnectManagerListener> listener = connectListener_.get(*this, this);
    connection_.ask(*socketManager_, scheduler, listener);
}

void JHttpStageSendRequest::cancel() {
    running_ = false;
    cancelTimeout();
    if (stream_ != nullptr) {
        stream_->stop();
    }
    stopWatching();
}

void JHttpStageSendRequest::notifyCompleted() {
    if (endStep()) {
        JStageBase::notifyCompleted();
    }
}

void JHttpStageSendRequest::notifyFailed(QDResult result) {
    if (endStep()) {
        JStageBase::notifyFailed(std::move(result));
    }
}

void JHttpStageSendRequest::notifyCancelled() {
    if (endStep()) {
        JStageBase::notifyCancelled();
    }
}

void JHttpStageSendRequest::handleDataAvailable() {
    if (running_ && socket_ != nullptr) {
        pump();
    }
}

void JHttpStageSendRequest::handleSocketEvent(const JSocketPtr& /*socket*/, uint32_t events) {
    // The scheduler holds the stage by raw pointer: keep it alive while the host, told inside,
    // may let it go.
    const std::shared_ptr<JHttpStageSendRequest> self = weak_from_this().lock();
    if (self != nullptr && running_ && (events & eWrite) != 0) {
        pump();
    }
}

void JHttpStageSendRequest::handleSocketConnected(const JSocketPtr& socket) {
    if (!running_) {
        return;
    }
    // A connection handed over inside start finds the time-out armed just before.
    if (!connection_.isAsking()) {
        rearmInactivityTimer();
    }
    socket_ = socket;
    if (socket_ == nullptr) {
        notifyFailed(QDResult(QDError::eUnexpected, "No socket to send the HTTP request on", QD_LOCATION));
        return;
    }
    pump();
}

void JHttpStageSendRequest::handleSocketConnectFailed(const QDResult& result) {
    notifyFailed(result);
}

void JHttpStageSendRequest::_onTimeout() {
    notifyCancelled();
}

void JHttpStageSendRequest::pump() {
    // No time-out can fire while the steps run, so one re-arm after the last write of the run
    // replaces one per buffer.
    while (pumpStep()) {
    }
    if (wroteSinceArmed_ && running_) {
        rearmInactivityTimer();
    }
}

bool JHttpStageSendRequest::pumpStep() {
    if (readerDone_) {
        return flushStep();
    }
    JAsyncBufferPtr buffer;
    const QDResult read = stream_->read(buffer);
    if (read.getCode() == QDError::eEnd) {
        stopWatching();
        readerDone_ = true;
        return true;
    }
    if (read.getCode() == QDError::eTimeout) {
        stopWatching();
        return false;
    }
    if (read._isQDResultError()) {
        stopWatching();
        notifyFailed(QDResult(read, QDNetworkError::eHTTPError, "Failed to read HTTP request", QD_LOCATION));
        return false;
    }
    const uint64_t length = buffer->getDataLength();
    if (length == 0) {
        // A socket answers 2024 to an empty write, which would wait for room that is there.
        stream_->releaseBuffer(buffer);
        return true;
    }
    uint64_t written = 0;
    const QDResult write = socket_->write(buffer->getData(), length, &written);
    if (written == length) {
        buffer->setDataLength(0);
        stream_->releaseBuffer(buffer);
    } else {
        // Dropping bytes the buffer holds cannot fail.
        static_cast<void>(buffer->consume(written));
        stream_->unreadBuffer(buffer);
    }
    if (write.getCode() == QDError::eNoError) {
        wroteSinceArmed_ = true;
        return true;
    }
    if (write.getCode() == QDError::eTimeout) {
        waitWritable();
        return false;
    }
    stopWatching();
    notifyFailed(QDResult(write, QDNetworkError::eHTTPError, "Failed to send HTTP request", QD_LOCATION));
    return false;
}

bool JHttpStageSendRequest::flushStep() {
    stopWatching();
    const QDResult flushed = socket_->flush();
    if (flushed.getCode() == QDNetworkStatus::eFlushAll) {
        notifyCompleted();
    } else if (!flushed._isQDResultError() || flushed.getCode() == QDError::eTimeout) {
        waitWritable();
    } else {
        notifyFailed(flushed);
    }
    return false;
}

void JHttpStageSendRequest::waitWritable() {
    const QDResult watched = socket_->monitor(scheduler_, eWrite, this);
    if (watched._isQDResultError()) {
        notifyFailed(QDResult(watched, QDNetworkError::eHTTPError,
                              "Failed to register socket for write monitoring", QD_LOCATION));
        return;
    }
    watching_ = true;
    rearmInactivityTimer();
}

void JHttpStageSendRequest::stopWatching() {
    if (watching_) {
        watching_ = false;
        // Ending a watch cannot fail: the socket and the scheduler were good for starting it.
        static_cast<void>(socket_->monitor(scheduler_, 0, nullptr));
    }
}

void JHttpStageSendRequest::rearmInactivityTimer() {
    wroteSinceArmed_ = false;
    if (ioTimeout_ != 0) {
        startTimeout(scheduler_, ioTimeout_);
    }
}

bool JHttpStageSendRequest::endStep() {
    if (!running_) {
        return false;
    }
    running_ = false;
    cancelTimeout();
    if (stream_ != nullptr) {
        stream_->stop();
    }
    stopWatching();
    return true;
}

}  // namespace sockets::jhttp
