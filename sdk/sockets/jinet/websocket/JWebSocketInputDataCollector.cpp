/*
 * Moves queued data payloads into the caller's buffer across entries, and admits data and
 * continuation frames only in an order that leaves at most one fragmented message open. read
 * consumes entries from the front, trimming an entry that the buffer cuts. An error entry ends a
 * read and is returned only when reached first. addDataFrame and addContinuationFrame check the
 * open-message flag, then share addFrame to update it and queue the payload.
 */
#include "sockets/jinet/websocket/JWebSocketInputDataCollector.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JWebSocketInputDataCollector::read(uint8_t* buffer, uint64_t size, uint64_t* count) {
    *count = 0;
    if (_queue.empty()) {
        return QDError::eTimeout;
    }
    uint64_t copied = 0;
    // Stops when the buffer is full or the queue runs dry, whichever comes first.
    while (copied < size && !_queue.empty()) {
        Entry& front = _queue.front();
        // An error met after some bytes ends the read with success and those bytes, so the error
        // surfaces on the next read.
        if (front.result._isQDResultError()) {
            if (copied == 0) {
                return frontError();
            }
            break;
        }
        JWebSocketPayload& bytes = front.bytes;
        // Takes what fits: with a 10-byte entry, size 4 and nothing copied yet, 4 bytes are taken
        // and the entry stays with 6 left.
        const auto taken = static_cast<size_t>(std::min<uint64_t>(bytes.length, size - copied));
        // A payload received in place is there already.
        if (taken != 0 && bytes.data != buffer + copied) {
            std::memcpy(buffer + copied, bytes.data, taken);
        }
        copied += taken;
        // A partly read entry advances in place, keeping its place at the front; only a fully read
        // entry is popped.
        if (taken < bytes.length) {
            bytes.data += taken;
            bytes.length -= taken;
        } else {
            _queue.pop_front();
        }
    }
    *count = copied;
    return QDError::eNoError;
}

QDResult JWebSocketInputDataCollector::addDataFrame(JWebSocketPayload payload, bool final) {
    if (_hasPartialMessage) {
        return QDResult(qdCheckFailure(QDError::eBadState, "!_hasPartialMessage", QD_LOCATION),
                        "Fragmented message is already being received", QD_LOCATION);
    }
    addFrame(std::move(payload), final);
    return QDError::eNoError;
}

QDResult JWebSocketInputDataCollector::addContinuationFrame(JWebSocketPayload payload, bool final) {
    if (!_hasPartialMessage) {
        return QDResult(qdCheckFailure(QDError::eBadState, "_hasPartialMessage", QD_LOCATION),
                        "Fragmented message not being received", QD_LOCATION);
    }
    addFrame(std::move(payload), final);
    return QDError::eNoError;
}

void JWebSocketInputDataCollector::addFrame(JWebSocketPayload payload, bool final) {
    // A non-final frame leaves the message open, so the next frame must be a continuation.
    _hasPartialMessage = !final;
    appendData(std::move(payload));
}

}  // namespace sockets::jinet
