#include "endpoint/auth/HttpTokenConsumerAdapter.h"

#include <vantor/types/RefPtr.h>

#include "endpoint/auth/HttpTokenAgentAdapter.h"
#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

QDResult HttpTokenConsumerAdapter::acceptToken(const comm::http::auth::IHttpAuthTokenAgentPtr& agent) {
    vantor::types::RefPtr<vantor::auth::IHttpTokenAgent> publicAgent;
    publicAgent.ref() = sdk::api::types::makeRetained<HttpTokenAgentAdapter>(agent);
    if (!publicAgent) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    consumer_->acceptTokenAgent(publicAgent.get());
    return QDError::eNoError;
}

QDResult HttpTokenConsumerAdapter::tokenFailure(const QDResult& failure) {
    vantor::types::RefPtr<vantor::types::IResult> result;
    result.ref() = sdk::api::types::makeRetained<sdk::api::types::ResultTranslator>(failure);
    if (!result) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    consumer_->authorizationFailed(result.get());
    return QDError::eNoError;
}

}  // namespace endpoint::auth
