/*
 * Makes an OAuthPasswordTokenFlow from the factory's stored credentials source, scope and request
 * factory.
 */
#include "comm/http/auth/OAuthPasswordFlowFactory.h"

#include "comm/http/auth/AuthMakeShared.h"
#include "comm/http/auth/OAuthPasswordTokenFlow.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult OAuthPasswordFlowFactory::createFlow(IAuthorizationFlowPtr& flow) {
    // A failure from authMakeShared is returned as is.
    QD_RETURN_IF_ERROR(
        authMakeShared<OAuthPasswordTokenFlow>(flow, _credentialsSource, _scope, _requestFactory));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
