/*
 * Holds outgoing frames in a current frame, two control slots and a data queue. Each send method
 * checks acceptance, stores the frame, then tries to write everything pending at once through
 * sendPending. writeCurrent offers a single frame to the layer below, and when that layer is full
 * it registers the stream as the monitor's output listener. handleSocketEvent and flush then
 * resume, and listening is withdrawn once nothing waits.
 */
#include "sockets/jinet/websocket/JWebSocketOutputFrameStream.h"

#include <sys/socket.h>

#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

JWebSocketOutputFrameStream::JWebSocketOutputFrameStream(IWebSocketMonitorPtr monitor)
    : _monitor(std::move(monitor)) {}

void JWebSocketOutputFrameStream::setNext(const jscheduler::JSocketFilterPtr& next) {
    _next = next;
}

// Any failure from sending comes back before the status. eFlushSome means bytes were taken during
// this call but some still wait.
QDResult JWebSocketOutputFrameStream::flush() {
    bool wroteAny = false;
    QD_RETURN_IF_ERROR(sendPending(wroteAny));
    if (isEmpty()) {
        // Withdrawn here even if it was never asked for, since the stream does not track whether
        // it was.
        QD_RETURN_IF_ERROR(_monitor->setOutputListener(nullptr));
        return QDNetworkStatus::eFlushAll;
    }
    return wroteAny ? QDNetworkStatus::eFlushSome : QDNetworkStatus::eFlushNone;
}

QDResultCode JWebSocketOutputFrameStream::hasPendingOutput() {
    return isEmpty() ? QDStatus::eNo : QDStatus::eYes;
}

void JWebSocketOutputFrameStream::shutdownOutput() {
    _isShutdown = true;
}

// The frame is written at once only if no earlier frame waits; otherwise it stays behind them in
// the queue.
QDResult JWebSocketOutputFrameStream::sendDataFrame(const JWebSocketFramePtr& frame) {
    QD_RETURN_IF_ERROR(checkAccepting(frame));
    _dataQueue.push_back(frame);
    QD_RETURN_IF_ERROR(sendQueued());
    return QDError::eNoError;
}

QDResult JWebSocketOutputFrameStream::sendPingFrame(const JWebSocketFramePtr& frame) {
    QD_RETURN_IF_ERROR(checkAccepting(frame));
    // A newer ping replaces one not yet sent, so only the later ping reaches the wire.
    _pingSlot = frame;
    QD_RETURN_IF_ERROR(sendQueued());
    return QDError::eNoError;
}

QDResult JWebSocketOutputFrameStream::sendPongFrame(const JWebSocketFramePtr& frame) {
    QD_RETURN_IF_ERROR(checkAccepting(frame));
    _pongSlot = frame;
    QD_RETURN_IF_ERROR(sendQueued());
    return QDError::eNoError;
}

QDResult JWebSocketOutputFrameStream::sendCloseFrame(const JWebSocketFramePtr& frame) {
    QD_RETURN_IF_ERROR(checkAccepting(frame));
    _dataQueue.push_back(frame);
    // Set after queueing so the close frame itself gets in; every later send is refused.
    _hasCloseFrame = true;
    QD_RETURN_IF_ERROR(sendQueued());
    return QDError::eNoError;
}

void JWebSocketOutputFrameStream::handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& /*socket*/,
                                                    uint32_t events) {
    if ((events & eWrite) == 0) {
        return;
    }
    // Not reported here: the frame keeps its bytes, and the next write or flush meets the failure.
    if (sendQueued()._isQDResultError()) {
        return;
    }
    // Write readiness left asked for would be reported on every pass of the scheduler, since the
    // socket stays writable, until the user happened to flush. A failure to withdraw it only costs
    // those passes.
    if (isEmpty()) {
        (void)_monitor->setOutputListener(nullptr);
    }
}

QDResult JWebSocketOutputFrameStream::checkAccepting(const JWebSocketFramePtr& frame) const {
    QD_CHECK_PARAMETER(frame != nullptr);
    // The close check comes first, so once a close frame is queued its message wins even if the
    // output was also shut.
    QD_CHECK_STATE(!_hasCloseFrame);
    QD_CHECK_STATE(!_isShutdown);
    return QDError::eNoError;
}

QDResult JWebSocketOutputFrameStream::sendQueued() {
    bool wroteAny = false;
    return sendPending(wroteAny);
}

QDResult JWebSocketOutputFrameStream::sendPending(bool& wroteAny) {
    QD_CHECK_STATE(_next != nullptr);
    bool finished = true;
    // A partly written frame must finish before anything else, or bytes of two frames would
    // interleave on the wire.
    if (_current != nullptr) {
        QD_RETURN_IF_ERROR(writeCurrent(finished, wroteAny));
        if (!finished) {
            return QDError::eNoError;
        }
    }
    // Control frames overtake the data queue, the pong first: the peer waits for it.
    for (JWebSocketFramePtr* slot : {&_pongSlot, &_pingSlot}) {
        // sendSlot reports finished for an empty slot, so the loop moves on to the next one.
        QD_RETURN_IF_ERROR(sendSlot(*slot, finished, wroteAny));
        if (!finished) {
            return QDError::eNoError;
        }
    }
    while (!_dataQueue.empty()) {
        // Moved into _current before writing, so bytes the layer below leaves untaken stay there
        // for the next pass.
        _current = std::move(_dataQueue.front());
        _dataQueue.pop_front();
        QD_RETURN_IF_ERROR(writeCurrent(finished, wroteAny));
        if (!finished) {
            return QDError::eNoError;
        }
    }
    if (_isShutdown) {
        // Reached only when every frame was taken. Each later pass that finds the queue empty
        // calls shutdown again.
        _next->shutdown(SHUT_WR);
    }
    return QDError::eNoError;
}

QDResult JWebSocketOutputFrameStream::sendSlot(JWebSocketFramePtr& slot, bool& finished, bool& wroteAny) {
    finished = true;
    if (slot == nullptr) {
        return QDError::eNoError;
    }
    _current = std::move(slot);
    QD_RETURN_IF_ERROR(writeCurrent(finished, wroteAny));
    return QDError::eNoError;
}

QDResult JWebSocketOutputFrameStream::writeCurrent(bool& finished, bool& wroteAny) {
    finished = false;
    const size_t size = _current->getSize();
    uint64_t taken = 0;
    const QDResult written = _next->write(_current->getData(), size, &taken);
    if (taken > 0) {
        wroteAny = true;
        // For example, size 30 and taken 10 move the last 20 bytes to the front and set the size
        // to 20, keeping _current exactly the unsent bytes.
        if (taken >= size) {
            _current.reset();
        } else {
            const size_t rest = size - static_cast<size_t>(taken);
            std::memmove(_current->getData(), _current->getData() + taken, rest);
            // Shrinking never fails.
            (void)_current->setSize(rest);
        }
        // Only bytes actually taken restart the keep-alive timer; a write that took nothing leaves
        // it running.
        QD_RETURN_IF_ERROR(_monitor->restartKeepAliveTimer());
    }
    // A timeout, or success with bytes still left, means the layer below is full. The stream then
    // asks for write readiness and returns no error with finished still false. Any other failure
    // is returned, and the frame keeps its bytes.
    if (written.getCode() == QDError::eTimeout || (!written._isQDResultError() && _current != nullptr)) {
        QD_RETURN_IF_ERROR(_monitor->setOutputListener(this));
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(written);
    finished = true;
    return QDError::eNoError;
}

bool JWebSocketOutputFrameStream::isEmpty() const {
    return _current == nullptr && _pongSlot == nullptr && _pingSlot == nullptr && _dataQueue.empty();
}

}  // namespace sockets::jinet
