/*
 * Binds one code-grant authorizer's configuration to the shared parse-and-validate helper, so the
 * state deserializer interface can read that authorizer's persisted state. The constructor copies
 * the five settings into an immutable value. deserialize forwards them with the caller's buffer
 * and outputs, so only the scope decides acceptance, and a refusal leaves the outputs untouched.
 */
#include "comm/oauth/state/CodeGrantStateDeserializer.h"

#include "comm/oauth/state/ParseValidationHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

CodeGrantStateDeserializer::CodeGrantStateDeserializer(const QDString& grantUri, const QDString& tokenUri,
                                                       const QDString& redirectUri, uint32_t redirectMode,
                                                       const QDString& scope)
    : settings_{grantUri, tokenUri, redirectUri, redirectMode, scope} {}

QDResult CodeGrantStateDeserializer::deserialize(const uint8_t* data, size_t size, QDString& refreshToken,
                                                 AuthAccessInfo& accessInfo) {
    QD_RETURN_IF_ERROR(parseAndValidateCodeGrantState(data, size, settings_.grantUri, settings_.tokenUri,
                                                      settings_.redirectUri, settings_.redirectMode,
                                                      settings_.scope, refreshToken, accessInfo));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
