// Makes NTLM authenticators (scheme eAuthNtlm), which take user credentials only.
#pragma once

#include "sockets/jinet/auth/JAuthFactoryCreatorBase.h"

namespace sockets::jinet {

class JQdNtlmAuthFactoryCreator : public JAuthFactoryCreatorBase {
public:
    JQdNtlmAuthFactoryCreator();

    // A JQdNtlmAuthenticator.
    JAuthFactoryBasePtr createFactory() const override;
};

}  // namespace sockets::jinet
