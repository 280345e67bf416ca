// Random data for the frame composer drawn from its source in batches: one draw from the crypto
// library's generator costs microseconds (its fork check and locking), far more than masking a frame
// of a few KiB, so a key per frame straight from the generator would dominate composing. The pool
// draws kBatchSize bytes at a time and hands each byte out once, in order; keys stay unpredictable,
// since the batch never leaves the pool before it is handed out. Used on the socket's scheduler
// thread; shared by every copy of the function made from it.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/JWebSocketFrameComposer.h"

namespace sockets::jinet {

// Bytes drawn from the source at a time: 256 masking keys.
inline constexpr size_t kWebSocketRandomBatchSize = 1024;

// Makes into out a random-data function that serves requests from batches of the source's bytes; a
// request larger than a batch goes to the source directly. A failure of the source is handed up by
// the call that met it, which hands out nothing. 2004 when out of memory, out then untouched.
QDResult makeWebSocketRandomPool(JWebSocketRandomDataFunction source, JWebSocketRandomDataFunction& out);

}  // namespace sockets::jinet
