/*
 * Forwards each call to parseAndValidatePasswordState with the token address and scope fixed at
 * construction, and passes its failure up unchanged; the restore tests show a block written for
 * another scope refused.
 */
#include "comm/oauth/state/PasswordStateDeserializer.h"

#include "comm/oauth/state/ParseValidationHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

PasswordStateDeserializer::PasswordStateDeserializer(const QDString& tokenUri, const QDString& scope)
    : tokenUri_(tokenUri), scope_(scope) {}

QDResult PasswordStateDeserializer::deserialize(const uint8_t* data, size_t size, QDString& refreshToken,
                                                AuthAccessInfo& accessInfo) {
    QD_RETURN_IF_ERROR(
        parseAndValidatePasswordState(data, size, tokenUri_, scope_, refreshToken, accessInfo));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
