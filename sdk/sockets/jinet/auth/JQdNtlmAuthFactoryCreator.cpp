/*
 * Builds the creator for the NTLM scheme, which asks for user credentials, and makes a new
 * JQdNtlmAuthenticator for each factory request.
 */
#include "sockets/jinet/auth/JQdNtlmAuthFactoryCreator.h"

#include <memory>

#include "sockets/jinet/auth/JQdNtlmAuthenticator.h"

namespace sockets::jinet {

JQdNtlmAuthFactoryCreator::JQdNtlmAuthFactoryCreator()
    : JAuthFactoryCreatorBase(eAuthNtlm, "NTLM", eCredentialUser) {}

JAuthFactoryBasePtr JQdNtlmAuthFactoryCreator::createFactory() const {
    return std::make_shared<JQdNtlmAuthenticator>();
}

}  // namespace sockets::jinet
