// An auxiliary creator (services 116-119): a service the instance keeps in its creator map and
// asks for new objects through JInetInstance::createAuxObject. No service of this library is one;
// an embedding product may install them. 116-118 are given the configuration and the
// authentication provider when they are installed, 119 the configuration only.
#pragma once

#include <memory>

#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class JInetConfig;

class IJInetAuxCreator : public IJInetService {
public:
    // The instance's configuration; null while none is installed. Not owned.
    virtual void setConfig(JInetConfig* config) = 0;
    // Service 402; empty while none is installed. Never called for 119.
    virtual void setAuthProvider(const JAuthProviderPtr& provider) = 0;
    // A new object of the kind the creator and its callers agree on; empty when none is made.
    virtual std::shared_ptr<void> createObject() = 0;
};

using IJInetAuxCreatorPtr = std::shared_ptr<IJInetAuxCreator>;

}  // namespace sockets::jinet
