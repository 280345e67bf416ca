// The queue of message mode: each data entry is one whole message, and a read returns exactly one
// message or nothing. Takes the messages from the defragmenter and the end of the input from the
// frame dispatcher. Owned by the input driver; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputMessageTarget.h"
#include "sockets/jinet/websocket/JWebSocketInputQueue.h"

namespace sockets::jinet {

class JWebSocketInputMessageCollector : public JWebSocketInputQueue, public IWebSocketInputMessageTarget {
public:
    // The front message into buffer, count its length: 2024 when nothing is queued (count
    // untouched); the front error with "Error returned" (it stays); 2033 "Insufficient buffer for
    // the next message" with count the message's length when it is longer than size (it stays).
    QDResult read(uint8_t* buffer, uint64_t size, uint64_t* count) override;
    void addMessage(JWebSocketPayload message) override;
};

}  // namespace sockets::jinet
