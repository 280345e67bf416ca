// The close frames' status codes (RFC 6455, section 7.4.1) that this side sends, and the one table
// that turns the status of the peer's close frame into the result that ends the input. Stateless.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

// A received frame of the kind the connection does not accept (text or binary).
inline constexpr uint16_t kWebSocketCloseUnsupportedData = 1003;
// A message too long to take.
inline constexpr uint16_t kWebSocketCloseMessageTooBig = 1009;

// The result a peer's close status stands for: the table's code with "WebSocket closed by peer
// with reason=<status>"; 2001 "... with no close reason" for 0 (a frame without a status); 2001
// "... with unexpected reason=<status>" for any status outside the table.
QDResult webSocketCloseReason(uint16_t statusCode);

}  // namespace sockets::jinet
