/*
 * Supplies an authorization code obtained earlier. The constructor keeps a secure copy of it.
 * requestCodeGrant ignores the grant URI, client ID, redirect URI and scope, and hands the code
 * straight to the target before returning.
 */
#include "comm/oauth/flow/TokenCodeGrantSourceAdapter.h"

#include "comm/oauth/config/AuthSecureText.h"
#include "comm/oauth/flow/IOAuthCodeGrantTarget.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

TokenCodeGrantSourceAdapter::TokenCodeGrantSourceAdapter(const QDString& authorizationCode)
    : _authorizationCode(authSecureCopy(authorizationCode)) {}

QDResult TokenCodeGrantSourceAdapter::requestCodeGrant(const QDString& /*grantUri*/,
                                                       const QDString& /*clientId*/,
                                                       const QDString& /*redirectUri*/,
                                                       const QDString& /*scope*/,
                                                       const IOAuthCodeGrantTargetPtr& target) {
    // The target's failure is returned as it is; on success the target already has the code.
    QD_RETURN_IF_ERROR(target->handleCodeGrant(_authorizationCode));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
