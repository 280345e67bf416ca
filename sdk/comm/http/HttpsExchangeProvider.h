// The provider of in-memory exchanges to one server address set of one session: validates each
// request, makes its HttpsExchangeRequest and queues it on the reserved server agent. Made by
// HttpsIoProviderFactory; held by shared pointer by its caller. Any thread.
#pragma once

#include <cstdint>

#include "comm/http/HttpsProviderBase.h"
#include "comm/http/IHttpExchangeProvider.h"

namespace comm::http {

class HttpsExchangeProvider : public HttpsProviderBase, public IHttpExchangeProvider {
public:
    // 2000 with the handle once the request is queued; its outcome then reaches listener (which
    // must not be empty) on the session's notify worker. A request that fails validation (2005,
    // passed up) is neither queued nor reported. useCookies takes and stores the session's cookies.
    QDResult createExchange(const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                            bool useCookies, const IHttpExchangeListenerPtr& listener,
                            IHttpExchangePtr& exchange) override;
};

}  // namespace comm::http
