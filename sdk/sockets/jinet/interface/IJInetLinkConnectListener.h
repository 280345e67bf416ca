// Told by the link monitor when the machine's network link comes up, goes down or changes its
// default route. Called on the monitor's platform thread under the monitor's lock: a listener
// hands the work to its own thread and never waits for one that adds or removes a listener.
#pragma once

#include <cstdint>
#include <memory>

namespace sockets::jinet {

class IJInetLinkConnectListener {
public:
    virtual ~IJInetLinkConnectListener() = default;

    // kind: an EJInetLinkKind value.
    virtual void linkConnectionEstablished(uint32_t kind) = 0;
    virtual void linkConnectionLost() = 0;
    virtual void defaultRouteChanged(uint32_t kind) = 0;
};

using IJInetLinkConnectListenerPtr = std::shared_ptr<IJInetLinkConnectListener>;

}  // namespace sockets::jinet
