// Takes what ends a WebSocket connection's input: the peer's close and every failure met while
// reading frames. Each is queued behind the data received before it. Owned by the frame
// dispatcher; used on the socket's scheduler thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IWebSocketInputErrorHandler {
public:
    IWebSocketInputErrorHandler() = default;
    IWebSocketInputErrorHandler(const IWebSocketInputErrorHandler&) = delete;
    IWebSocketInputErrorHandler& operator=(const IWebSocketInputErrorHandler&) = delete;
    virtual ~IWebSocketInputErrorHandler() = default;

    // The peer closed; reason as webSocketCloseReason made it.
    virtual void reportClose(const QDResult& reason) = 0;
    virtual void reportError(const QDResult& error) = 0;
};

using IWebSocketInputErrorHandlerPtr = std::shared_ptr<IWebSocketInputErrorHandler>;

}  // namespace sockets::jinet
