/*
 * Reads a persisted password or code-grant state and accepts it only when its stored scope matches
 * the reader's scope byte for byte. Each function parses into local variables, compares the scope,
 * and only then copies out the refresh token and access information. A parse failure or a mismatch
 * therefore leaves the caller's outputs as they were. The addresses and redirect mode passed in
 * are not compared.
 */
#include "comm/oauth/state/ParseValidationHelpers.h"

#include <cstring>

#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

namespace {

// Byte for byte: a scope that differs only by a blank is another scope.
bool sameScope(const QDString& stored, const QDString& expected) {
    // Lengths are compared first, so memcmp never reads past the shorter string. "read write"
    // against "read write " fails there, at 10 against 11 characters. "write read" has the same
    // length and fails on the bytes.
    return stored.getLength() == expected.getLength() &&
           std::memcmp(stored.c_str(), expected.c_str(), stored.getLength()) == 0;
}

}  // namespace

QDResult parseAndValidatePasswordState(const uint8_t* data, size_t size, const QDString& /*tokenUri*/,
                                       const QDString& scope, QDString& refreshToken,
                                       AuthAccessInfo& accessInfo) {
    QDString storedTokenUri;
    QDString storedScope;
    QDString storedRefreshToken;
    AuthAccessInfo storedAccessInfo;
    QD_RETURN_IF_ERROR(
        parsePasswordState(data, size, storedTokenUri, storedScope, storedRefreshToken, storedAccessInfo));
    if (!sameScope(storedScope, scope)) {
        return QDError::eNotFound;
    }
    refreshToken = storedRefreshToken;
    accessInfo = storedAccessInfo;
    return QDError::eNoError;
}

QDResult parseAndValidateCodeGrantState(const uint8_t* data, size_t size, const QDString& /*grantUri*/,
                                        const QDString& /*tokenUri*/, const QDString& /*redirectUri*/,
                                        uint32_t /*redirectMode*/, const QDString& scope,
                                        QDString& refreshToken, AuthAccessInfo& accessInfo) {
    QDString storedGrantUri;
    QDString storedTokenUri;
    QDString storedRedirectUri;
    uint32_t storedRedirectMode = kRedirectModeNormal;
    QDString storedScope;
    QDString storedRefreshToken;
    AuthAccessInfo storedAccessInfo;
    QD_RETURN_IF_ERROR(parseCodeGrantState(data, size, storedGrantUri, storedTokenUri, storedRedirectUri,
                                           storedRedirectMode, storedScope, storedRefreshToken,
                                           storedAccessInfo));
    if (!sameScope(storedScope, scope)) {
        return QDError::eNotFound;
    }
    refreshToken = storedRefreshToken;
    accessInfo = storedAccessInfo;
    return QDError::eNoError;
}

}  // namespace comm::http::auth
