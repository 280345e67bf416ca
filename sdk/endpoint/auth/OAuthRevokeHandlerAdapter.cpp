#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

QDResult OAuthRevokeHandlerAdapter::onRevokeReceived() {
    handler_->onRevokeReceived();
    return QDError::eNoError;
}

QDResult OAuthRevokeHandlerAdapter::onRevokeFailure(const QDResult& failure) {
    vantor::types::RefPtr<vantor::types::IResult> result;
    result.ref() = sdk::api::types::makeRetained<sdk::api::types::ResultTranslator>(failure);
    if (!result) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    handler_->onRevokeFailure(result.get());
    return QDError::eNoError;
}

}  // namespace endpoint::auth
