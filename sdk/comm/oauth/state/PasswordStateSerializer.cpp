/*
 * Forwards each call to serializePasswordState with the token address and scope fixed at
 * construction, so every state one instance writes carries the same pair; failures pass up
 * unchanged.
 */
#include "comm/oauth/state/PasswordStateSerializer.h"

#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

PasswordStateSerializer::PasswordStateSerializer(const QDString& tokenUri, const QDString& scope)
    : tokenUri_(tokenUri), scope_(scope) {}

QDResult PasswordStateSerializer::serialize(const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                                            QDMemBlock& out) {
    QD_RETURN_IF_ERROR(serializePasswordState(tokenUri_, scope_, refreshToken, accessInfo, out));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
