// Makes Basic authenticators (scheme eAuthBasic), which take user credentials only.
#pragma once

#include "sockets/jinet/auth/JAuthFactoryCreatorBase.h"

namespace sockets::jinet {

class JBasicAuthFactoryCreator : public JAuthFactoryCreatorBase {
public:
    JBasicAuthFactoryCreator();

    // A JBasicAuthenticator.
    JAuthFactoryBasePtr createFactory() const override;
};

}  // namespace sockets::jinet
