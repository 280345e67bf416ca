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
    // Every upload this layer makes is an internal one; any other has no source to send from.
    const auto upload = std::dynamic_pointer_cast<IHttpBodyUploadInternal>(body);
    QD_RETURN_IF_ERROR(validateRequest(request, upload));
    // The notify task would call it.
    QD_CHECK_PARAMETER(listener != nullptr);
    // Only a session that never started has none; its agent would never run the request.
    const sockets::jscheduler::ISchedulerClockPtr clock = session()->getClock();
    QD_CHECK_STATE(clock != nullptr);
    const auto made = std::make_shared<HttpsExchangeRequest>(
        request, upload, timeoutMs, useCookies ? session()->getCookieJar() : nullptr, listener, clock,
        session()->getResponseBodyLimit());
    exchange = std::make_shared<HttpsExchange>(serverAgent(), made);
    serverAgent()->enqueueExchange(made);
    return QDError::eNoError;
}

}  // namespace comm::http
