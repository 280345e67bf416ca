/*
 * Creates one OAuthRevokeTokenFlow per call over the factory's shared request factory, and returns
 * the failure when the flow cannot be made.
 */
#include "comm/oauth/flow/OAuthRevokeFlowFactory.h"

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/flow/OAuthRevokeTokenFlow.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult OAuthRevokeFlowFactory::createFlow(const QDString& token, bool isRefreshToken,
                                            const IHttpAuthRevokeHandlerPtr& handler,
                                            IAuthorizationFlowPtr& flow) {
    // authMakeShared writes the new flow into the caller's pointer; any failure goes back
    // unchanged.
    QD_RETURN_IF_ERROR(
        authMakeShared<OAuthRevokeTokenFlow>(flow, token, isRefreshToken, handler, _requestFactory));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
