// Reads a persisted state as SerializationProtocolHelpers do and checks it against the configuration
// of the authorizer that reads it. Only the scope is compared: a state written under other
// addresses or another redirect mode is accepted. Free functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/state/AuthAccessInfo.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

// The refresh token and access information of a password state whose scope equals scope byte for
// byte; 2008 without text for another scope, the read's failures passed up. The outputs are
// written only on success.
QDResult parseAndValidatePasswordState(const uint8_t* data, size_t size, const QDString& tokenUri,
                                       const QDString& scope, QDString& refreshToken,
                                       AuthAccessInfo& accessInfo);
// As parseAndValidatePasswordState, for a code-grant state.
QDResult parseAndValidateCodeGrantState(const uint8_t* data, size_t size, const QDString& grantUri,
                                        const QDString& tokenUri, const QDString& redirectUri,
                                        uint32_t redirectMode, const QDString& scope, QDString& refreshToken,
                                        AuthAccessInfo& accessInfo);

}  // namespace comm::http::auth
