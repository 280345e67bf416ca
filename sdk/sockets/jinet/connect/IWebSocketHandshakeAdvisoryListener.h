// Told the headers of every WebSocket handshake response, whatever the response turns out to be,
// before the handshake stage judges it. Shared by the stage and its owner; called on the plan's
// scheduler thread.
#pragma once

#include <memory>

#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jinet {

class IWebSocketHandshakeAdvisoryListener {
public:
    virtual ~IWebSocketHandshakeAdvisoryListener() = default;

    virtual void handleHandshakeResponse(const jhttp::JHttpHeaderList& headers) = 0;
};

using IWebSocketHandshakeAdvisoryListenerPtr = std::shared_ptr<IWebSocketHandshakeAdvisoryListener>;

}  // namespace sockets::jinet
