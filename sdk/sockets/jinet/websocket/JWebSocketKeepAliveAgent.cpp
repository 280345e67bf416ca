/*
 * Turns the peer's pings into pongs and the monitor's timer into pings. Each send checks that a
 * frame target is set, makes a shared frame, has the composer fill it and hands it to the target.
 * A failure at any step returns at once, and the frame is dropped.
 */
#include "sockets/jinet/websocket/JWebSocketKeepAliveAgent.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"

namespace sockets::jinet {

JWebSocketKeepAliveAgent::JWebSocketKeepAliveAgent(IWebSocketFrameComposerPtr composer)
    : _composer(std::move(composer)) {}

void JWebSocketKeepAliveAgent::onPing(const uint8_t* data, uint64_t length) {
    // An unanswered ping costs nothing here: the peer decides what the missing pong means.
    (void)sendPong(data, length);
}

void JWebSocketKeepAliveAgent::onPong(const uint8_t* /*data*/, uint64_t /*length*/) {}

QDResult JWebSocketKeepAliveAgent::sendPing() {
    QD_CHECK_STATE(_target != nullptr);
    JWebSocketFramePtr frame;
    QD_RETURN_IF_ERROR(makeWebSocketShared(frame));
    QD_RETURN_IF_ERROR(_composer->composePingFrame(*frame));
    QD_RETURN_IF_ERROR(_target->sendPingFrame(frame));
    return QDError::eNoError;
}

void JWebSocketKeepAliveAgent::setFrameTarget(const IWebSocketOutputFrameTargetPtr& target) {
    _target = target;
}

// Follows the same steps as sendPing; the payload goes to the composer as given, so a ping with an
// empty payload is answered by a pong with an empty payload.
QDResult JWebSocketKeepAliveAgent::sendPong(const uint8_t* data, uint64_t length) {
    QD_CHECK_STATE(_target != nullptr);
    JWebSocketFramePtr frame;
    QD_RETURN_IF_ERROR(makeWebSocketShared(frame));
    QD_RETURN_IF_ERROR(_composer->composePongFrame(data, length, *frame));
    QD_RETURN_IF_ERROR(_target->sendPongFrame(frame));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
