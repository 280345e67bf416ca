// The client of an HTTP exchange provider: hears the response head, that body data waits, the end
// of the exchange, its failure or its time-out. On the exchange's scheduler thread; the exchange's
// binder shares its ownership.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jinet {

class IHttpExchangeProviderListener {
public:
    virtual ~IHttpExchangeProviderListener() = default;
    virtual void handleResponseHead(uint32_t status, const QDString& reason,
                                    const jhttp::JHttpHeaderList& headers) = 0;
    virtual void handleBodyDataAvailable() = 0;
    // The exchange is over, body included.
    virtual void handleExchangeCompleted() = 0;
    virtual void handleExchangeFailed(const QDResult& failure) = 0;
    virtual void handleExchangeTimedOut() = 0;
};

using IHttpExchangeProviderListenerPtr = std::shared_ptr<IHttpExchangeProviderListener>;

}  // namespace sockets::jinet
