// A connection-spec provider creator (services 100-107): the service that makes the connection-spec provider
// of one kind. Installing one hands it to the instance's broker, which keeps it by its id and asks
// it for providers.
#pragma once

#include <memory>

#include "sockets/jinet/connect/IConnectionSpecProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IConnectionSpecProviderCreator : public IJInetService {
public:
    // A new provider for the ports; empty when none is made (no memory, or the creator serves none
    // of these ports).
    virtual IConnectionSpecProviderPtr createProvider(const TPortList& ports) = 0;
};

using IConnectionSpecProviderCreatorPtr = std::shared_ptr<IConnectionSpecProviderCreator>;

}  // namespace sockets::jinet
