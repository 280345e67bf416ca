// The close frames' status codes (RFC 6455, section 7.4.1) that this side sends, the codes a peer
// may send, the one table that turns the status of the peer's close frame into the result that ends
// the input, and the result of an input that ends without a close frame. Stateless.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

// The status of a close frame that carries none (RFC 6455, section 7.1.5): its answer carries none
// either.
inline constexpr uint16_t kWebSocketCloseNoStatus = 0;
// A normal close.
inline constexpr uint16_t kWebSocketCloseNormal = 1000;
// A frame that breaks the protocol: masked, reserved bits or opcodes, a bad control frame or close
// status, fragments out of order.
inline constexpr uint16_t kWebSocketCloseProtocolError = 1002;
// A received frame of the kind the connection does not accept (text or binary).
inline constexpr uint16_t kWebSocketCloseUnsupportedData = 1003;
// Text (a message or a close reason) that is not UTF-8.
inline constexpr uint16_t kWebSocketCloseInvalidData = 1007;
// A frame or message too long to take.
inline constexpr uint16_t kWebSocketCloseMessageTooBig = 1009;

// Whether a peer may send the status in a close frame: 1000-1003, 1007-1014 and 3000-4999 (the
// registered codes and those for libraries and applications). 1004-1006 and 1015 are reserved or
// only reported locally, the rest unassigned.
bool isWebSocketCloseStatusAllowed(uint16_t statusCode);

// The result a peer's close status stands for: the table's code with "WebSocket closed by peer
// with reason=<status>"; 2001 "... with no close reason" for 0 (a frame without a status); 2001
// "... with unexpected reason=<status>" for any status outside the table.
QDResult webSocketCloseReason(uint16_t statusCode);

// The end of an input whose connection dropped without a close frame (RFC 6455's 1006, abnormal
// closure): 2013 "WebSocket connection dropped without a close frame", so that it is told apart from
// the peer's clean close (2014).
QDResult webSocketAbnormalEnd();

}  // namespace sockets::jinet
