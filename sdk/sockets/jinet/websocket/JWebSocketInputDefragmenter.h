// Joins the frames of each received message in message mode: a data frame starts a message, its
// continuation frames extend it, and the frame with FIN hands the whole message to the message
// target. A joined message is capped at kMaxMessageLength, so that a peer that never sends FIN
// cannot exhaust memory. Owns the message being joined and shares the target (the message
// collector); used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/IWebSocketInputDataFrameHandler.h"
#include "sockets/jinet/websocket/IWebSocketInputMessageTarget.h"

namespace sockets::jinet {

class JWebSocketInputDefragmenter : public IWebSocketInputDataFrameHandler {
public:
    // The longest message joined: 16 MiB.
    static constexpr uint64_t kMaxMessageLength = 16 * 1024 * 1024;

    explicit JWebSocketInputDefragmenter(IWebSocketInputMessageTargetPtr target);

    // A final frame goes to the target at once, as the slice it arrived in; another starts the
    // message, a copy of its payload. 2035 "Fragmented message already being defragmented" while one
    // is open (the frame is dropped, the open one kept); 2004 when the copy finds no memory.
    QDResult addDataFrame(JWebSocketPayload payload, bool final) override;
    // Appends to the open message, which goes to the target with the final frame. 2035 "Fragmented
    // message not being defragmented" when none is open; 2011 when the message would pass
    // kMaxMessageLength (the open message is dropped); 2004 when out of memory.
    QDResult addContinuationFrame(JWebSocketPayload payload, bool final) override;

private:
    IWebSocketInputMessageTargetPtr _target;      // takes every whole message
    std::shared_ptr<QDMemStore> _partialMessage;  // the message being joined; null when none
};

}  // namespace sockets::jinet
