// A network instance: the registry through which the services of the network service find each
// other. It keeps the configuration (401) itself and passes the services the configuration holds
// (202, 301, 406, 408) on to it; installers (id 0) run at once. Services only enter, during bring-up,
// and stay until the instance goes; it takes no lock, since lookups afterwards only read.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

class JInetInstance : public IJInetServiceHost {
public:
    // Beyond the host's results: 2008 for a service the configuration holds while no
    // configuration is installed, 2005 for a service whose class does not belong to its id.
    QDResult installService(const IJInetServicePtr& service) override;
    // The configuration's services are asked of it; empty without a configuration.
    IJInetServicePtr getService(uint32_t id) override;

private:
    // A service of an id the configuration keeps.
    QDResult installIntoConfig(const IJInetServicePtr& service);

    JInetConfigPtr config_;  // slot 401; empty until installed
};

}  // namespace sockets::jinet
