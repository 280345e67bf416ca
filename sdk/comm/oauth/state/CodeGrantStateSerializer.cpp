/*
 * Binds one code-grant authorizer's configuration to the shared state writer. The constructor
 * copies the grant, token and redirect addresses, the redirect mode and the scope into an
 * immutable settings value. serialize passes all of them, with the refresh token and access
 * information, to serializeCodeGrantState and returns any failure unchanged. On reading, only the
 * scope of these is compared.
 */
#include "comm/oauth/state/CodeGrantStateSerializer.h"

#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

CodeGrantStateSerializer::CodeGrantStateSerializer(const QDString& grantUri, const QDString& tokenUri,
                                                   const QDString& redirectUri, uint32_t redirectMode,
                                                   const QDString& scope)
    : settings_{grantUri, tokenUri, redirectUri, redirectMode, scope} {}

QDResult CodeGrantStateSerializer::serialize(const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                                             QDMemBlock& out) {
    QD_RETURN_IF_ERROR(serializeCodeGrantState(settings_.grantUri, settings_.tokenUri, settings_.redirectUri,
                                               settings_.redirectMode, settings_.scope, refreshToken,
                                               accessInfo, out));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
