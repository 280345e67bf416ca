// The HTTP exchange provider: each exchange is an HTTP exchange binder over its addresses, the
// last good one first. Named "HTTP exchange".
#pragma once

#include "sockets/jinet/connect/IHttpExchangeProvider.h"
#include "sockets/jinet/connect/JFailOverSocketProviderBase.h"

namespace sockets::jinet {

class JHttpExchangeProvider : public JFailOverSocketProviderBase, public IHttpExchangeProvider {
public:
    JHttpExchangeProvider() : JFailOverSocketProviderBase("HTTP exchange", true) {}

    QDResult exchange(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                      const jhttp::JHttpHeaderList& headers, const QDString& method, const QDString& target,
                      const jscheduler::IAsyncSourceReaderPtr& body,
                      const IHttpExchangeProviderListenerPtr& listener, IHttpExchangePtr& exchange) override;
};

}  // namespace sockets::jinet
