// The set-up side of a socket-provider creator (services 108-115): when the instance keeps one, it
// gives it, in this order, the configuration, the authentication provider and the broker of
// connection-spec providers. The creation operation of each family follows in its own interface.
#pragma once

#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class JInetConfig;
class JSpecProviderBroker;

class IJInetConnectionProviderCreatorInit : public IJInetService {
public:
    // The instance's configuration; null while none is installed. Not owned: the instance keeps it
    // for as long as it keeps the creator.
    virtual void setConfig(JInetConfig* config) = 0;
    // Service 402; empty while none is installed.
    virtual void setAuthProvider(const JAuthProviderPtr& provider) = 0;
    // The instance's broker; not owned, it lives as long as the instance.
    virtual void setBroker(JSpecProviderBroker* broker) = 0;
};

}  // namespace sockets::jinet
