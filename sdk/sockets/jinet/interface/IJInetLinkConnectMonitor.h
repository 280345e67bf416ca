// The link monitor (service 407): whoever wants to hear of the machine's network link registers a
// listener, held weakly, so a listener that goes is skipped without having to leave first.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/interface/IJInetLinkConnectListener.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IJInetLinkConnectMonitor : public IJInetService {
public:
    // Adding a listener already there changes nothing.
    virtual void addListener(const std::weak_ptr<IJInetLinkConnectListener>& listener) = 0;
    virtual void removeListener(const std::weak_ptr<IJInetLinkConnectListener>& listener) = 0;
    // Whether a link-level connection exists; callers pass 0.
    virtual bool isLinkConnected(uint32_t reserved) = 0;
};

using IJInetLinkConnectMonitorPtr = std::shared_ptr<IJInetLinkConnectMonitor>;

}  // namespace sockets::jinet
