/*
 * Serves message-mode reads from the inherited queue. A queued error is returned and kept, and a
 * message longer than size is kept with its length in count. Otherwise the front message is copied
 * and popped, and addMessage queues messages through appendData.
 */
#include "sockets/jinet/websocket/JWebSocketInputMessageCollector.h"

#include <cstring>
#include <utility>

namespace sockets::jinet {

QDResult JWebSocketInputMessageCollector::read(uint8_t* buffer, uint64_t size, uint64_t* count) {
    if (_queue.empty()) {
        return QDError::eTimeout;
    }
    const Entry& front = _queue.front();
    if (front.result._isQDResultError()) {
        return frontError();
    }
    const auto length = static_cast<size_t>(front.bytes.length);
    *count = length;
    if (length > size) {
        return QDResult(QDError::eTooLong, "Insufficient buffer for the next message");
    }
    // An empty message copies nothing, yet it is still popped and read as success with count 0.
    if (length != 0) {
        std::memcpy(buffer, front.bytes.data, length);
    }
    _queue.pop_front();
    return QDError::eNoError;
}

void JWebSocketInputMessageCollector::addMessage(JWebSocketPayload message) {
    appendData(std::move(message));
}

}  // namespace sockets::jinet
