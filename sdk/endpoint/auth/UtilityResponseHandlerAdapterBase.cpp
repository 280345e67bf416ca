/*
 * Decides the outcome of a utility response. A status outside 200 to 299, or a body the derived
 * class refuses, becomes a QDResult failure. fail wraps that failure in a public result and passes
 * it to onFailure, and so to handleFailure: the same path a failure reported by the session itself
 * takes.
 */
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

void UtilityResponseHandlerAdapterBase::onResponseReceived(vantor::http::IHttpResponse* response,
                                                           const void* body, size_t size) {
    const int32_t status = response->code();
    // Example: 404 fails with the code qdResultCodeFromHttpStatus gives for 404 and the text
    // "<status line> (404)"; 200 and 299 both pass.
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
    const QDResult handled = handleFailure(result);
    if (handled._isQDResultError()) {
        // A failure the derived class cannot handle is only logged, since this notification has no
        // result to return.
        QD_ERROR_RETURNED(handled).logDebug("%s", "A utility request's failure was not handled");
    }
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
