// A spec-provider creator (services 100-107): the service that makes the connection-spec provider
// of one kind. Installing one hands it to the instance's broker, which keeps it by its id and asks
// it for providers; the creation operation comes with the provider interface.
#pragma once

#include <memory>

#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IConnectionSpecProviderCreator : public IJInetService {};

using IConnectionSpecProviderCreatorPtr = std::shared_ptr<IConnectionSpecProviderCreator>;

}  // namespace sockets::jinet
