/*
 * Builds one OAuthRefreshTokenFlow per refresh token, each holding this factory's request factory;
 * any failure of authMakeShared is returned as it comes.
 */
#include "comm/oauth/flow/OAuthRefreshFlowFactory.h"

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/flow/OAuthRefreshTokenFlow.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult OAuthRefreshFlowFactory::createFlow(const QDString& refreshToken, IAuthorizationFlowPtr& flow) {
    QD_RETURN_IF_ERROR(authMakeShared<OAuthRefreshTokenFlow>(flow, refreshToken, _requestFactory));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
