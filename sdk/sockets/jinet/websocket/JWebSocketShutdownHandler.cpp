#include "sockets/jinet/websocket/JWebSocketShutdownHandler.h"

#include <sys/socket.h>

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"

namespace sockets::jinet {

JWebSocketShutdownHandler::JWebSocketShutdownHandler(IWebSocketOutputFrameStreamPtr stream,
                                                     IWebSocketOutputFrameTargetPtr target,
                                                     IWebSocketFrameComposerPtr composer,
                                                     IWebSocketMonitorPtr monitor)
    : _stream(std::move(stream)),
      _target(std::move(target)),
      _composer(std::move(composer)),
      _monitor(std::move(monitor)) {}

JWebSocketShutdownHandler::~JWebSocketShutdownHandler() {
    // A timeout helper must not go with a task pending.
    if (_scheduler != nullptr) {
        cancelTimeout(_scheduler);
    }
}

void JWebSocketShutdownHandler::close() {
    QD_REQUIRE(_next != nullptr);
    if (_closing) {
        // A second close (the socket's own destruction among them) does not wait.
        drop();
        return;
    }
    _closing = true;
    closeWithStatus(kNormalCloseStatus);
    jscheduler::IScheduler* const scheduler = _monitor->getScheduler();
    if (scheduler == nullptr || _inputDriver == nullptr || inputEnded() ||
        _monitor->monitor(scheduler, eRead, this)._isQDResultError()) {
        drop();
        return;
    }
    _scheduler = scheduler;
    startTimeout(_scheduler, kCloseWaitMs);
}

void JWebSocketShutdownHandler::shutdown(int how) {
    QD_REQUIRE(_next != nullptr);
    if (how == SHUT_WR || how == SHUT_RDWR) {
        // The write side is shut whether or not the close frame could be queued.
        (void)queueCloseFrame(kNormalCloseStatus);
        _stream->shutdownOutput();
    }
    if (how == SHUT_RD || how == SHUT_RDWR) {
        QD_REQUIRE(_inputDriver != nullptr);
        _inputDriver->shutdownInput();
        _next->shutdown(SHUT_RD);
    }
}

void JWebSocketShutdownHandler::closeWithStatus(uint16_t statusCode) {
    // Asked for by the input pipeline, which has nobody to tell; the output is shut all the same.
    // A close frame already on its way refuses this one: a connection sends one.
    const QDResult queued = queueCloseFrame(statusCode);
    _stream->shutdownOutput();
    // The sending step that finds the close frame written shuts the write side; without one now,
    // that would wait for the user's next write or flush. What is left goes on write readiness.
    if (!queued._isQDResultError()) {
        (void)_stream->flush();
    }
}

void JWebSocketShutdownHandler::handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& /*socket*/,
                                                  uint32_t /*events*/) {
    if (_scheduler != nullptr && inputEnded()) {
        drop();
    }
}

void JWebSocketShutdownHandler::setNext(const jscheduler::JSocketFilterPtr& next) {
    _next = next;
}

void JWebSocketShutdownHandler::setInputDriver(const IWebSocketInputDriverPtr& driver) {
    _inputDriver = driver;
}

void JWebSocketShutdownHandler::_onTimeout() {
    drop();
}

QDResult JWebSocketShutdownHandler::queueCloseFrame(uint16_t statusCode) {
    JWebSocketFramePtr frame;
    QD_RETURN_IF_ERROR(makeWebSocketShared(frame));
    QD_RETURN_IF_ERROR(_composer->composeCloseFrame(statusCode, *frame));
    QD_RETURN_IF_ERROR(_target->sendCloseFrame(frame));
    return QDError::eNoError;
}

bool JWebSocketShutdownHandler::inputEnded() {
    return _inputDriver->discardInput().getCode() != QDError::eTimeout;
}

void JWebSocketShutdownHandler::drop() {
    if (_dropped) {
        return;
    }
    _dropped = true;
    // Held for the rest of the call: the withdrawal below may release the socket and its chain.
    const std::shared_ptr<JWebSocketShutdownHandler> self = shared_from_this();
    const IWebSocketMonitorPtr monitor = _monitor;
    jscheduler::IScheduler* const scheduler = std::exchange(_scheduler, nullptr);
    if (scheduler != nullptr) {
        cancelTimeout(scheduler);
    }
    _next->close();
    (void)monitor->monitor(scheduler, 0, nullptr);
}

}  // namespace sockets::jinet
