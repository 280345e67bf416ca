// Growth of the WebSocket buffers that fill piece by piece (the parser's input, a message being
// joined): the capacity at least doubles whenever it must grow, so that a buffer of n bytes is
// copied a logarithmic number of times rather than once every 1024 bytes, as the store's own
// steps would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"

namespace sockets::jinet {

// Sets the store's logical size to size, first growing the capacity to the larger of size and
// twice the capacity when it is short. 2004 when the memory cannot be had; the store unchanged.
inline QDResultCode growWebSocketBuffer(QDMemStore& store, size_t size) {
    const size_t capacity = store.getCapacity();
    if (size > capacity) {
        const size_t doubled = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
        const QDResultCode grown = store.setCapacity(std::max(size, doubled));
        if (QDResult(grown)._isQDResultError()) {
            return grown;
        }
    }
    return store.setSize(size);
}

}  // namespace sockets::jinet
