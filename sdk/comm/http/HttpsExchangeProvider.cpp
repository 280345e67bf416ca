/*
 * Creates one exchange: admit validates the request and yields its upload, cookie jar, clock and
 * body limit, the listener is checked next, then the request is built, given a handle and queued
 * on the server agent.
 */
#include "comm/http/HttpsExchangeProvider.h"

#include <memory>

#include "comm/http/HttpsExchange.h"
#include "comm/http/HttpsExchangeRequest.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

QDResult HttpsExchangeProvider::createExchange(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                               uint32_t timeoutMs, bool useCookies,
                                               const IHttpExchangeListenerPtr& listener,
                                               IHttpExchangePtr& exchange) {
    Admission admission;
    QD_RETURN_IF_ERROR(admit(request, body, useCookies, admission));
    // The notify tasks would call it.
    QD_CHECK_PARAMETER(listener != nullptr);
    const auto made =
        std::make_shared<HttpsExchangeRequest>(request, admission.upload, timeoutMs, admission.jar, listener,
                                               admission.clock, admission.bodyLimitBytes);
    // The handle is built before queuing, but exchange is set only once enqueueExchange succeeds,
    // so a refused request leaves it untouched.
    IHttpExchangePtr handle = std::make_shared<HttpsExchange>(serverAgent(), made);
    QD_RETURN_IF_ERROR(serverAgent()->enqueueExchange(made));
    exchange = std::move(handle);
    return QDError::eNoError;
}

}  // namespace comm::http
