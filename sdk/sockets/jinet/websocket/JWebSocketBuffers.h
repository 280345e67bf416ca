// The byte blocks of the WebSocket input: buffers that fill piece by piece (the parser's input, a
// message being joined) grow with a capacity that at least doubles whenever it must grow, so that a
// buffer of n bytes is copied a logarithmic number of times rather than once every 1024 bytes as
// the store's own steps would; and the copies of payloads that outlive their frame. Stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"

namespace sockets::jinet {

// Sets the store's logical size to size, first growing the capacity to the larger of size and
// twice the capacity when it is short. 2004 when the memory cannot be had; the store unchanged.
QDResultCode growWebSocketBuffer(QDMemStore& store, size_t size);

// A new store holding a copy of length bytes (data may be null when length is 0); 2004 when out of
// memory, out then untouched.
QDResult copyWebSocketPayload(const uint8_t* data, uint64_t length, std::shared_ptr<QDMemStore>& out);

}  // namespace sockets::jinet
