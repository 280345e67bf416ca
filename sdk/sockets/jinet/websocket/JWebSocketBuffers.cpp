/*
 * Grows the WebSocket input buffers by at least doubling their capacity, and copies a payload into
 * a store of its own so that it outlives its frame.
 */
#include "sockets/jinet/websocket/JWebSocketBuffers.h"

#include <algorithm>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"

namespace sockets::jinet {

QDResultCode growWebSocketBuffer(QDMemStore& store, size_t size) {
    const size_t capacity = store.getCapacity();
    // Only a short capacity grows: with capacity 3000, a size of 3500 asks for 6000 and a size of
    // 9000 asks for 9000.
    if (size > capacity) {
        // Doubling is capped at SIZE_MAX so that capacity * 2 cannot wrap around.
        const size_t doubled = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
        const QDResultCode grown = store.setCapacity(std::max(size, doubled));
        if (QDResult(grown)._isQDResultError()) {
            return grown;
        }
    }
    return store.setSize(size);
}

QDResult copyWebSocketPayload(const uint8_t* data, uint64_t length, std::shared_ptr<QDMemStore>& out) {
    // A length the platform cannot address cannot be allocated, so it is refused as a lack of
    // memory.
    if (length > SIZE_MAX) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<QDMemStore> copy;
    QD_RETURN_IF_ERROR(makeWebSocketShared(copy));
    QD_RETURN_IF_ERROR(copy->setCapacity(static_cast<size_t>(length)));
    QD_RETURN_IF_ERROR(copy->setSize(static_cast<size_t>(length)));
    if (length != 0) {
        std::memcpy(copy->getData(), data, static_cast<size_t>(length));
    }
    // out is set only after every step has succeeded.
    out = std::move(copy);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
