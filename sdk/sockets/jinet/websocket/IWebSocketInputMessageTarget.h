// Takes whole received messages, in order. Owned by the defragmenter; used on the socket's
// scheduler thread.
#pragma once

#include <memory>

#include "sockets/jinet/websocket/JWebSocketPayload.h"

namespace sockets::jinet {

class IWebSocketInputMessageTarget {
public:
    IWebSocketInputMessageTarget() = default;
    IWebSocketInputMessageTarget(const IWebSocketInputMessageTarget&) = delete;
    IWebSocketInputMessageTarget& operator=(const IWebSocketInputMessageTarget&) = delete;
    virtual ~IWebSocketInputMessageTarget() = default;

    // The message's bytes, shared with the block that holds them, which the target keeps while it
    // needs them.
    virtual void addMessage(JWebSocketPayload message) = 0;
};

using IWebSocketInputMessageTargetPtr = std::shared_ptr<IWebSocketInputMessageTarget>;

}  // namespace sockets::jinet
