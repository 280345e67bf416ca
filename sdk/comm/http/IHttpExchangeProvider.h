// Makes exchange requests to the servers it was created for, on the server agent it reserved in
// its session. Held by shared pointer by its caller; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class HttpRequest;

class CHttpExchangeProviderRpcBase : public QDObjectId<void> {};

class IHttpExchangeProvider : public CHttpExchangeProviderRpcBase {
public:
    // Validates the request, queues it on the server agent and hands out its handle; the outcome
    // reaches the listener later. The body may be empty; timeoutMs 0xFFFFFFFF waits for ever.
    virtual QDResult createExchange(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                    uint32_t timeoutMs, bool useCookies,
                                    const IHttpExchangeListenerPtr& listener, IHttpExchangePtr& exchange) = 0;
};

using IHttpExchangeProviderPtr = std::shared_ptr<IHttpExchangeProvider>;

}  // namespace comm::http
