/*
 * Turns data and continuation frames into whole messages for the target. A final data frame passes
 * straight through. A non-final one opens _partialMessage as a copy. Continuations append to that
 * copy and send it on with FIN. The null state of _partialMessage is what decides whether a
 * message is open, so both methods check it first and refuse frames that arrive out of order.
 */
#include "sockets/jinet/websocket/JWebSocketInputDefragmenter.h"

#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/websocket/JWebSocketBuffers.h"

namespace sockets::jinet {

JWebSocketInputDefragmenter::JWebSocketInputDefragmenter(IWebSocketInputMessageTargetPtr target)
    : _target(std::move(target)) {}

QDResult JWebSocketInputDefragmenter::addDataFrame(JWebSocketPayload payload, bool final) {
    if (_partialMessage.get() != nullptr) {
        return QDResult(qdCheckFailure(QDError::eBadState, "_partialMessage.get() == nullptr", QD_LOCATION),
                        "Fragmented message already being defragmented", QD_LOCATION);
    }
    // A one-frame message never touches _partialMessage, so it stays null for the next data frame.
    if (final) {
        // A message of one frame goes on as the slice of the block it arrived in, uncopied.
        _target->addMessage(std::move(payload));
        return QDError::eNoError;
    }
    // The first fragment is copied into a store of its own so that later fragments can be appended
    // behind it.
    QD_RETURN_IF_ERROR(copyWebSocketPayload(payload.data, payload.length, _partialMessage));
    return QDError::eNoError;
}

QDResult JWebSocketInputDefragmenter::addContinuationFrame(JWebSocketPayload payload, bool final) {
    const uint64_t length = payload.length;
    if (_partialMessage.get() == nullptr) {
        return QDResult(qdCheckFailure(QDError::eBadState, "_partialMessage.get() != nullptr", QD_LOCATION),
                        "Fragmented message not being defragmented", QD_LOCATION);
    }
    const size_t joined = _partialMessage->getSize();
    // The check compares against the room left, not a sum. With joined at 16 MiB - 10 and length
    // 11, the frame is refused. The open message is also dropped, so a following continuation
    // finds none.
    if (length > kMaxMessageLength - joined) {
        _partialMessage.reset();
        return QD_ERROR_OCCURRED(QDResult(QDError::eTooMany, "Fragmented message longer than %llu bytes",
                                          static_cast<unsigned long long>(kMaxMessageLength)));
    }
    // The store grows to the joined length, and the payload is copied at the old end.
    QD_RETURN_IF_ERROR(growWebSocketBuffer(*_partialMessage, joined + static_cast<size_t>(length)));
    // An empty fragment adds no bytes, so memcpy is skipped.
    if (length != 0) {
        std::memcpy(_partialMessage->getData() + joined, payload.data, static_cast<size_t>(length));
    }
    // data and size are read before the move, which leaves _partialMessage null and so lets the
    // next data frame start a new message.
    if (final) {
        const uint8_t* data = _partialMessage->getData();
        const size_t size = _partialMessage->getSize();
        _target->addMessage(JWebSocketPayload{std::move(_partialMessage), data, size});
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
