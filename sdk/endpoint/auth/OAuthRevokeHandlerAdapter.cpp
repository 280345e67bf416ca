#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <vantor/types/RefPtr.h>

#include <utility>

#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

OAuthRevokeHandlerAdapter::OAuthRevokeHandlerAdapter(vantor::auth::IOAuthRevokeHandler* handler,
                                                     std::shared_ptr<http::HttpOperationKeeper> keeper)
    : handler_(handler), keeper_(std::move(keeper)) {}

QDResult OAuthRevokeHandlerAdapter::onRevokeReceived() {
    // Let go after the callback: the revoke ends with it.
    std::shared_ptr<void> ended;
    if (firstOutcome(ended)) {
        handler_->onRevokeReceived();
    }
    return QDError::eNoError;
}

QDResult OAuthRevokeHandlerAdapter::onRevokeFailure(const QDResult& failure) {
    std::shared_ptr<void> ended;
    if (!firstOutcome(ended)) {
        return QDError::eNoError;
    }
    vantor::types::RefPtr<vantor::types::IResult> result;
    result.ref() = sdk::api::types::makeRetained<sdk::api::types::ResultTranslator>(failure);
    if (!result) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    handler_->onRevokeFailure(result.get());
    return QDError::eNoError;
}

void OAuthRevokeHandlerAdapter::stop() {
    static_cast<void>(onRevokeFailure(
        QDResult(QDError::eNotInitialized, "Library stopped before the revoke ended", QD_LOCATION)));
}

bool OAuthRevokeHandlerAdapter::firstOutcome(std::shared_ptr<void>& kept) {
    if (heard_.exchange(true)) {
        return false;
    }
    kept = keeper_->end();
    return true;
}

}  // namespace endpoint::auth
