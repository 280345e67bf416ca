// The random bytes of the WebSocket client: masking keys and ping payloads, from OpenSSL's
// generator. Stateless; any thread.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"

class QDMemBlock;

namespace sockets::jinet {

// Writes count random bytes at the start of block, growing it when it is shorter. A new generator
// serves each call; its creation failure (2021 before the crypto library starts) or a generation
// failure is handed up.
QDResult generateWebSocketRandomData(size_t count, QDMemBlock& block);

}  // namespace sockets::jinet
