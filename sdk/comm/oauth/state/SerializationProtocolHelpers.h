// The inner message of a persisted authorisation state, written and read: the state of a password
// or code-grant authorizer and the serialised bearer token. Free functions that touch only their
// arguments; any thread. Secrets (refresh token, token bytes) come out in secure texts and blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/state/AuthAccessInfo.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

// Redirect modes as the authorizers know them: 0 normal, 1 out of band, 2 out of band with the code
// read automatically.
constexpr uint32_t kRedirectModeNormal = 0;
constexpr uint32_t kRedirectModeOob = 1;
constexpr uint32_t kRedirectModeOobAuto = 2;

// The state of a password authorizer into out, which is secure afterwards and receives the bytes
// only when the whole message was built. Access information that is not valid is left out.
QDResult serializePasswordState(const QDString& tokenUri, const QDString& scope, const QDString& refreshToken,
                                const AuthAccessInfo& accessInfo, QDMemBlock& out);
// As serializePasswordState, for a code-grant authorizer with its grant and redirect addresses and
// its redirect mode.
QDResult serializeCodeGrantState(const QDString& grantUri, const QDString& tokenUri,
                                 const QDString& redirectUri, uint32_t redirectMode, const QDString& scope,
                                 const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                                 QDMemBlock& out);

// The fields of a password state. 2017 "Failed to parse serialized authorizer" for bytes that are
// not a complete state, 2017 "Incorrect authorizer type" for the state of another authorizer. The
// outputs are written only on success; accessInfo is cleared when the state holds none.
QDResult parsePasswordState(const uint8_t* data, size_t size, QDString& tokenUri, QDString& scope,
                            QDString& refreshToken, AuthAccessInfo& accessInfo);
// As parsePasswordState, for a code-grant state.
QDResult parseCodeGrantState(const uint8_t* data, size_t size, QDString& grantUri, QDString& tokenUri,
                             QDString& redirectUri, uint32_t& redirectMode, QDString& scope,
                             QDString& refreshToken, AuthAccessInfo& accessInfo);

// The bytes are a complete state of a password, respectively code-grant, authorizer.
bool isPasswordState(const uint8_t* data, size_t size);
bool isCodeGrantState(const uint8_t* data, size_t size);

// The serialised bearer token into out, which is secure afterwards.
QDResult serializeBearerTokenInfo(const QDString& accessToken, QDMemBlock& out);
// The access token of serialised token bytes, secure; 2017 "Failed to parse serialized token" for
// bytes that are not one. accessToken is written only on success.
QDResult parseBearerTokenInfo(const QDMemBlock& tokenInfo, QDString& accessToken);

}  // namespace comm::http::auth
