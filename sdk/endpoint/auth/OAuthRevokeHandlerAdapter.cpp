#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <vantor/types/RefPtr.h>

#include <utility>

#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

OAuthRevokeHandlerAdapter::OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler,
                                                     std::shared_ptr<http::HttpRequestKeeper> keeper)
    : handler_(handler), keeper_(std::move(keeper)) {}

QDResult OAuthRevokeHandlerAdapter::onRevokeReceived() {
    // Let go after the callback: the revoke ends with it.
    const std::shared_ptr<void> ended = keeper_->end();
    handler_->onRevokeReceived();
    return QDError::eNoError;
}

QDResult OAuthRevokeHandlerAdapter::onRevokeFailure(const QDResult& failure) {
    const std::shared_ptr<void> ended = keeper_->end();
    vantor::types::RefPtr<vantor::types::IResult> result;
    result.ref() = sdk::api::types::makeRetained<sdk::api::types::ResultTranslator>(failure);
    if (!result) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    handler_->onRevokeFailure(result.get());
    return QDError::eNoError;
}

}  // namespace endpoint::auth
