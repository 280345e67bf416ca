// Takes whole received messages, in order. Owned by the defragmenter; used on the socket's
// scheduler thread.
#pragma once

#include <memory>

#include "qdrt/memory/QDMemBlock.h"

namespace sockets::jinet {

class IWebSocketInputMessageTarget {
public:
    IWebSocketInputMessageTarget() = default;
    IWebSocketInputMessageTarget(const IWebSocketInputMessageTarget&) = delete;
    IWebSocketInputMessageTarget& operator=(const IWebSocketInputMessageTarget&) = delete;
    virtual ~IWebSocketInputMessageTarget() = default;

    // The message's bytes; the target keeps the block.
    virtual void addMessage(const std::shared_ptr<QDMemBlock>& message) = 0;
};

using IWebSocketInputMessageTargetPtr = std::shared_ptr<IWebSocketInputMessageTarget>;

}  // namespace sockets::jinet
