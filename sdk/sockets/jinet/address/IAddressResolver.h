// The network instance's address resolver (service 408): looks host names up off the scheduler
// threads, for the target addresses of the connection core. Kept by the network configuration and
// shared by every JAddress made from it; callable from any thread.
#pragma once

#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/IAddressResolverCallback.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IAddressResolver : public IJInetService {
public:
    // Starts a look-up of hostName whose outcome reaches the callback, while it exists, on a
    // worker thread. When the look-up cannot be started, the callback hears the failure inside
    // this call.
    virtual void resolve(const QDString& hostName,
                         const std::weak_ptr<IAddressResolverCallback>& callback) = 0;
};

using IAddressResolverPtr = std::shared_ptr<IAddressResolver>;

}  // namespace sockets::jinet
