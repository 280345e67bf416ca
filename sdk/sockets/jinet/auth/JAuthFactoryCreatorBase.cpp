/*
 * Creator-side matching uses the authenticator's prefix test, so both always agree.
 */
#include "sockets/jinet/auth/JAuthFactoryCreatorBase.h"

namespace sockets::jinet {

bool JAuthFactoryCreatorBase::matchesChallenge(const QDString& value) const {
    return JAuthFactoryBase::beginsWithScheme(value, schemeName_);
}

}  // namespace sockets::jinet
