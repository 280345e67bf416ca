// The authenticator a connection spec's proxy authentication asks for, ready for the HTTP
// authentication coordinator of a connection made by that spec.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/connect/JAuthInfo.h"

namespace sockets::jinet {

// The provider's authenticator for the scheme and credential kind of authInfo, given the asking
// party's identifier (getCredentialsPartyId), the challenge and the status. Only a proxy's 407 on a
// connection through an HTTP proxy (connection type 2 or 8) gets one, so that proxy credentials
// never reach a server or another proxy. Empty otherwise, without a provider, or when no creator
// fits.
IAuthFactoryPtr createAuthFactoryForSpec(const JAuthInfo& authInfo, const JAuthProviderPtr& provider,
                                         const QDString& proxyId, uint32_t connectionType);

}  // namespace sockets::jinet
