// The I/O monitor factory (service 301): a source of one new monitor per socket, given to every
// socket creator the configuration makes. The system installs none; an embedding product may.
#pragma once

#include <memory>

#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jscheduler/ISocketIoMonitor.h"

namespace sockets::jinet {

class ISocketIoMonitorFactory : public IJInetService {
public:
    // A new monitor for one socket; empty gives the socket none.
    virtual std::shared_ptr<jscheduler::ISocketIoMonitor> createIoMonitor() = 0;
};

using ISocketIoMonitorFactoryPtr = std::shared_ptr<ISocketIoMonitorFactory>;

}  // namespace sockets::jinet
