// A service of a network instance: anything the instance keeps under a numeric service id and
// hands out to the services that need it (the configuration, the product configuration, the
// persistent storage, the I/O monitor factory, installers, ...). Services are shared by pointer;
// the instance holds them for its whole life. JInetServiceId.h lists the ids.
#pragma once

#include <cstdint>
#include <memory>

namespace sockets::jinet {

class IJInetService {
public:
    virtual ~IJInetService() = default;

    // The id under which the instance keeps the service; 0 for an installer.
    virtual uint32_t getServiceId() const = 0;
};

using IJInetServicePtr = std::shared_ptr<IJInetService>;

}  // namespace sockets::jinet
