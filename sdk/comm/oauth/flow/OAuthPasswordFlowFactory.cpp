/*
 * Makes one password flow per call from the factory's credentials source, scope and request
 * factory; a failure of authMakeShared is handed up.
 */
#include "comm/oauth/flow/OAuthPasswordFlowFactory.h"

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/flow/OAuthPasswordTokenFlow.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult OAuthPasswordFlowFactory::createFlow(IAuthorizationFlowPtr& flow) {
    QD_RETURN_IF_ERROR(
        authMakeShared<OAuthPasswordTokenFlow>(flow, _credentialsSource, _scope, _requestFactory));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
