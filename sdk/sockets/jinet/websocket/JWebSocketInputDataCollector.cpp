#include "sockets/jinet/websocket/JWebSocketInputDataCollector.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/JWebSocketBuffers.h"

namespace sockets::jinet {

QDResult JWebSocketInputDataCollector::read(uint8_t* buffer, uint64_t size, uint64_t* count) {
    *count = 0;
    if (_queue.empty()) {
        return QDError::eTimeout;
    }
    uint64_t copied = 0;
    while (copied < size && !_queue.empty()) {
        Entry& front = _queue.front();
        if (front.result._isQDResultError()) {
            if (copied == 0) {
                return frontError();
            }
            break;
        }
        const size_t left = front.bytes->getSize() - front.consumed;
        const auto taken = static_cast<size_t>(std::min<uint64_t>(left, size - copied));
        if (taken != 0) {
            std::memcpy(buffer + copied, front.bytes->getData() + front.consumed, taken);
        }
        copied += taken;
        if (taken < left) {
            front.consumed += taken;
        } else {
            // Only addFrame queues data here, and its blocks are stores.
            _spareBlock = std::static_pointer_cast<QDMemStore>(std::move(front.bytes));
            _queue.pop_front();
        }
    }
    *count = copied;
    return QDError::eNoError;
}

QDResult JWebSocketInputDataCollector::addDataFrame(const uint8_t* data, uint64_t length, bool final) {
    if (_hasPartialMessage) {
        return QDResult(qdCheckFailure(QDError::eBadState, "!_hasPartialMessage", QD_LOCATION),
                        "Fragmented message is already being received", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(addFrame(data, length, final));
    return QDError::eNoError;
}

QDResult JWebSocketInputDataCollector::addContinuationFrame(const uint8_t* data, uint64_t length,
                                                            bool final) {
    if (!_hasPartialMessage) {
        return QDResult(qdCheckFailure(QDError::eBadState, "_hasPartialMessage", QD_LOCATION),
                        "Fragmented message not being received", QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(addFrame(data, length, final));
    return QDError::eNoError;
}

QDResult JWebSocketInputDataCollector::addFrame(const uint8_t* data, uint64_t length, bool final) {
    _hasPartialMessage = !final;
    std::shared_ptr<QDMemStore> copy;
    if (_spareBlock != nullptr && _spareBlock->getCapacity() >= length) {
        copy = std::move(_spareBlock);
        // Sizes within the capacity never fail.
        (void)copy->setSize(static_cast<size_t>(length));
        if (length != 0) {
            std::memcpy(copy->getData(), data, static_cast<size_t>(length));
        }
    } else {
        QD_RETURN_IF_ERROR(copyWebSocketPayload(data, length, copy));
    }
    appendData(std::move(copy));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
