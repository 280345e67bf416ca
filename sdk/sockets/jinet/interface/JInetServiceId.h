// The numeric ids under which a network instance keeps its services, in one place. An installer
// has id 0 and is never kept: installing it runs it. Ids that no service of the instance knows are
// refused with 2018.
#pragma once

#include <cstdint>

namespace sockets::jinet {

enum EJInetServiceId : uint32_t {
    eServiceInstaller = 0,            // every installer; run at once, not kept
    eServiceProductConfig = 202,      // IJInetProductConfig; kept by the configuration
    eServiceIoMonitorFactory = 301,   // ISocketIoMonitorFactory; kept by the configuration
    eServiceConfig = 401,             // JInetConfig; kept by the instance
    eServicePersistentStorage = 406,  // IJInetPersistentStorage; kept by the configuration
    eServiceAddressResolver = 408,    // IAddressResolver; kept by the configuration
};

}  // namespace sockets::jinet
