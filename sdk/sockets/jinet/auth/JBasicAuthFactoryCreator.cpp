/*
 * Describes the Basic scheme as eAuthBasic, named "Basic", needing user credentials, and makes a
 * new JBasicAuthenticator on each createFactory call.
 */
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"

#include <memory>

#include "sockets/jinet/auth/JBasicAuthenticator.h"

namespace sockets::jinet {

JBasicAuthFactoryCreator::JBasicAuthFactoryCreator()
    : JAuthFactoryCreatorBase(eAuthBasic, "Basic", eCredentialUser) {}

JAuthFactoryBasePtr JBasicAuthFactoryCreator::createFactory() const {
    return std::make_shared<JBasicAuthenticator>();
}

}  // namespace sockets::jinet
