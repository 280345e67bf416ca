// An HTTP exchange provider over a list of equivalent server addresses: runs one request against
// the address that connected last, else the whole list, by the connection spec its connection-spec provider
// gives, and streams the response to the listener. On the caller's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jinet/connect/IHttpExchange.h"
#include "sockets/jinet/connect/IHttpExchangeProviderListener.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class IHttpExchangeProvider {
public:
    virtual ~IHttpExchangeProvider() = default;
    // Starts the exchange of method on target with the fields and the body source (may be empty)
    // on scheduler. 2000 with exchange, or why nothing was started.
    virtual QDResult exchange(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                              const jhttp::JHttpHeaderList& headers, const QDString& method,
                              const QDString& target, const jscheduler::IAsyncSourceReaderPtr& body,
                              const IHttpExchangeProviderListenerPtr& listener,
                              IHttpExchangePtr& exchange) = 0;
};

using IHttpExchangeProviderPtr = std::shared_ptr<IHttpExchangeProvider>;

}  // namespace sockets::jinet
