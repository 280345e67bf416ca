// The queue of stream mode: each data entry is the payload of one data frame not yet read, and a
// read gathers bytes across entries until its buffer is full. Takes the data frames and the end of
// the input from the frame dispatcher, and tracks whether a fragmented message is open, since no
// defragmenter does in this mode. Owned by the input driver; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputDataFrameHandler.h"
#include "sockets/jinet/websocket/JWebSocketInputQueue.h"

namespace sockets::jinet {

class JWebSocketInputDataCollector : public JWebSocketInputQueue, public IWebSocketInputDataFrameHandler {
public:
    // Up to size queued bytes into buffer, count how many (0 first): 2024 when nothing is queued;
    // the front error with "Error returned" when it is met before any byte was copied (it stays);
    // else 2000, stopping before an error. An entry shares the parser's block that its frame
    // arrived in, so that each byte is copied once, here, however the reads cut it; a payload the
    // parser received in place, already in this buffer, is the only entry and is taken as it is.
    QDResult read(uint8_t* buffer, uint64_t size, uint64_t* count) override;
    // 2035 while a fragmented message is open ("Fragmented message is already being received").
    QDResult addDataFrame(JWebSocketPayload payload, bool final) override;
    // 2035 when none is open ("Fragmented message not being received").
    QDResult addContinuationFrame(JWebSocketPayload payload, bool final) override;

private:
    // Queues the payload (also an empty one) and notes whether the message goes on.
    void addFrame(JWebSocketPayload payload, bool final);

    bool _hasPartialMessage = false;  // a fragmented message has started and not ended
};

}  // namespace sockets::jinet
