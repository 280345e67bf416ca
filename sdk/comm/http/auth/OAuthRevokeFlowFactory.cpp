/*
 * Makes an OAuthRevokeTokenFlow for one token, passing the caller's token, its refresh flag and
 * handler together with the factory's request factory.
 */
#include "comm/http/auth/OAuthRevokeFlowFactory.h"

#include "comm/http/auth/AuthMakeShared.h"
#include "comm/http/auth/OAuthRevokeTokenFlow.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult OAuthRevokeFlowFactory::createFlow(const QDString& token, bool isRefreshToken,
                                            const IHttpAuthRevokeHandlerPtr& handler,
                                            IAuthorizationFlowPtr& flow) {
    // Any failure from authMakeShared is returned unchanged; only success reaches the no-error
    // return.
    QD_RETURN_IF_ERROR(
        authMakeShared<OAuthRevokeTokenFlow>(flow, token, isRefreshToken, handler, _requestFactory));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
