#include "sockets/jinet/websocket/JWebSocketShutdownHandler.h"

#include <sys/socket.h>

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"

namespace sockets::jinet {

JWebSocketShutdownHandler::JWebSocketShutdownHandler(IWebSocketOutputFrameStreamPtr stream,
                                                     IWebSocketOutputFrameTargetPtr target,
                                                     IWebSocketFrameComposerPtr composer)
    : _stream(std::move(stream)), _target(std::move(target)), _composer(std::move(composer)) {}

void JWebSocketShutdownHandler::close() {
    QD_REQUIRE(_next != nullptr);
    // The connection ends either way; the peer then sees the socket close without a close frame.
    (void)queueCloseFrame(kNormalCloseStatus);
    _next->close();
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
    (void)queueCloseFrame(statusCode);
    _stream->shutdownOutput();
}

void JWebSocketShutdownHandler::setNext(const jscheduler::JSocketFilterPtr& next) {
    _next = next;
}

void JWebSocketShutdownHandler::setInputDriver(const IWebSocketInputDriverPtr& driver) {
    _inputDriver = driver;
}

QDResult JWebSocketShutdownHandler::queueCloseFrame(uint16_t statusCode) {
    JWebSocketFramePtr frame;
    QD_RETURN_IF_ERROR(makeWebSocketShared(frame));
    QD_RETURN_IF_ERROR(_composer->composeCloseFrame(statusCode, *frame));
    QD_RETURN_IF_ERROR(_target->sendCloseFrame(frame));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
