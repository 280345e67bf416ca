/*
 * Routes each parsed frame to its handler until the input ends. Data and continuation frames go to
 * the data frame handler, whose failures are sorted into protocol violations or plain errors, and
 * pings and pongs go to the keep-alive agent. The close, violation and error paths each set _ended
 * before reporting. So the first of them is the only end reported, and every later callback does
 * nothing. Close frames are asked for through a weak reference that is locked on each request.
 */
#include "sockets/jinet/websocket/JWebSocketInputFrameDispatcher.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"

namespace sockets::jinet {

JWebSocketInputFrameDispatcher::JWebSocketInputFrameDispatcher(
    IWebSocketInputErrorHandlerPtr errorHandler, IWebSocketKeepAliveAgentPtr keepAliveAgent,
    IWebSocketInputDataFrameHandlerPtr dataFrameHandler,
    std::weak_ptr<IWebSocketShutdownHandler> shutdownHandler)
    : _errorHandler(std::move(errorHandler)),
      _keepAliveAgent(std::move(keepAliveAgent)),
      _dataFrameHandler(std::move(dataFrameHandler)),
      _shutdownHandler(std::move(shutdownHandler)) {}

void JWebSocketInputFrameDispatcher::onDataFrame(JWebSocketPayload payload, bool final) {
    if (!_ended) {
        handleDataFrameResult(_dataFrameHandler->addDataFrame(std::move(payload), final));
    }
}

void JWebSocketInputFrameDispatcher::onContinuationFrame(JWebSocketPayload payload, bool final) {
    if (!_ended) {
        handleDataFrameResult(_dataFrameHandler->addContinuationFrame(std::move(payload), final));
    }
}

void JWebSocketInputFrameDispatcher::onPingFrame(const uint8_t* data, uint64_t length) {
    if (!_ended) {
        _keepAliveAgent->onPing(data, length);
    }
}

void JWebSocketInputFrameDispatcher::onPongFrame(const uint8_t* data, uint64_t length) {
    if (!_ended) {
        _keepAliveAgent->onPong(data, length);
    }
}

void JWebSocketInputFrameDispatcher::onCloseFrame(uint16_t statusCode, const QDResult& reason) {
    if (_ended) {
        return;
    }
    // Set before reportClose and askForCloseFrame, so any callback made while they run is ignored.
    _ended = true;
    _errorHandler->reportClose(reason);
    askForCloseFrame(statusCode);
}

void JWebSocketInputFrameDispatcher::onProtocolViolation(uint16_t closeCode, const QDResult& error) {
    if (_ended) {
        return;
    }
    _ended = true;
    _errorHandler->reportError(error);
    askForCloseFrame(closeCode);
}

void JWebSocketInputFrameDispatcher::onError(const QDResult& error) {
    if (_ended) {
        return;
    }
    _ended = true;
    _errorHandler->reportError(error);
}

// Example: eTooMany from the defragmenter leads to a 1009 close request, and eBadState leads to
// 1002. Any other failure is reported with no close frame.
void JWebSocketInputFrameDispatcher::handleDataFrameResult(const QDResult& added) {
    if (!added._isQDResultError()) {
        return;
    }
    // Wrapping adds the "Error occurred" line that the tests' texts show.
    const QDResult failure = QD_ERROR_OCCURRED(added);
    // Only the defragmenter's cap answers 2011: the peer sent more than a message may hold; and only
    // the fragment checks answer 2035: a data frame inside a message, a continuation outside one.
    if (added.getCode() == QDError::eTooMany) {
        onProtocolViolation(kWebSocketCloseMessageTooBig, failure);
    } else if (added.getCode() == QDError::eBadState) {
        onProtocolViolation(kWebSocketCloseProtocolError, failure);
    } else {
        onError(failure);
    }
}

void JWebSocketInputFrameDispatcher::askForCloseFrame(uint16_t statusCode) {
    // lock yields null once the shutdown handler is gone, and then no close frame is asked for.
    if (const IWebSocketShutdownHandlerPtr shutdownHandler = _shutdownHandler.lock()) {
        shutdownHandler->closeWithStatus(statusCode);
    }
}

}  // namespace sockets::jinet
