// How a connector stage reports a failure it met on its way: the stage's own line is added to the
// cause, and the code becomes the stage's category (4002 proxies, UDP and WebSocket; 4003
// imitation TLS; 2010 and 2025 for some protocol steps), so that the host sees the kind of stage that
// failed and, in the text, the cause. A cause that is no failure (below 2001) is passed on as it is.
// Also the one-piece write of a protocol message, which a stage must see go out whole before it
// waits for the answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

// cause with line appended (a "%d" in line receives the cause's code) and its code replaced by
// category; cause unchanged when it is no failure.
QDResult withStageLine(QDResult cause, QDResultCode category, const char* line);

// Writes the message in one call: 2000 when the socket took all of it; the write's failure; 2010
// "Only <n> of <length> bytes sent" when it took less (the peer would wait for the rest for ever).
QDResult writeInOnePiece(jscheduler::JSocket& socket, const uint8_t* data, size_t length);

}  // namespace sockets::jinet
