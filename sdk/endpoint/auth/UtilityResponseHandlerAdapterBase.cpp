#include "endpoint/auth/UtilityResponseHandlerAdapterBase.h"

#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

namespace {

constexpr int32_t kFirstSuccess = 200;
constexpr int32_t kLastSuccess = 299;

}  // namespace

void UtilityResponseHandlerAdapterBase::keepUntilDelivered(
    std::shared_ptr<UtilityResponseHandlerAdapterBase> self) {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_.self = std::move(self);
}

void UtilityResponseHandlerAdapterBase::keepRequestUntilDelivered(vantor::http::IHttpActiveRequest* request) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (hold_.self != nullptr) {
        hold_.request.reset(request);
    }
}

void UtilityResponseHandlerAdapterBase::dropHold() {
    const Hold dropped = takeHold();
}

void UtilityResponseHandlerAdapterBase::onResponseReceived(vantor::http::IHttpResponse* response,
                                                           const void* body, size_t size) {
    // This object may go with the hold at the end of the delivery, never before.
    const Hold hold = takeHold();
    const int32_t status = response->code();
    if (status < kFirstSuccess || status > kLastSuccess) {
        fail(QDResult(qdResultCodeFromHttpStatus(status), "%s (%d)", response->responseStatusLine(),
                      static_cast<int>(status)));
        return;
    }
    const QDResult handled = handleResponseBody(body, size);
    if (handled._isQDResultError()) {
        fail(QDResult(handled, QDError::eBadProtocol, "Received invalid response.", QD_LOCATION));
    }
}

void UtilityResponseHandlerAdapterBase::onFailure(vantor::types::IResult* result) {
    const Hold hold = takeHold();
    const QDResult handled = handleFailure(result);
    if (handled._isQDResultError()) {
        QD_ERROR_RETURNED(handled).logDebug("%s", "A utility request's failure was not handled");
    }
}

UtilityResponseHandlerAdapterBase::Hold UtilityResponseHandlerAdapterBase::takeHold() {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::move(hold_);
}

void UtilityResponseHandlerAdapterBase::fail(const QDResult& failure) {
    vantor::types::RefPtr<vantor::types::IResult> result;
    result.ref() = sdk::api::types::makeRetained<sdk::api::types::ResultTranslator>(failure);
    if (!result) {
        QD_ERROR_OCCURRED(QDError::eNoMemory).logDebug("%s", "A utility request's failure was lost");
        return;
    }
    onFailure(result.get());
}

}  // namespace endpoint::auth
