/*
 * Runs one HTTP exchange: packs method, target, headers and body reader into request parameters,
 * then builds a binder with the provider's common settings and addresses. The binder is handed to
 * the caller as the exchange before it starts; if the binder cannot be made, the error is returned
 * and exchange is left as it was.
 */
#include "sockets/jinet/connect/JHttpExchangeProvider.h"

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JHttpExchangeBinder.h"

namespace sockets::jinet {

QDResult JHttpExchangeProvider::exchange(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                         const jhttp::JHttpHeaderList& headers, const QDString& method,
                                         const QDString& target,
                                         const jscheduler::IAsyncSourceReaderPtr& body,
                                         const IHttpExchangeProviderListenerPtr& listener,
                                         IHttpExchangePtr& exchange) {
    jhttp::JHttpRequestParams request;
    request.method = method;
    request.uri = target;
    request.headers = headers;
    request.bodyReader = body;
    JHttpExchangeBinderPtr binder;
    QD_RETURN_IF_ERROR(JHttpExchangeBinder::create(binder));
    applyCommonSettings(*binder);
    bindAddresses(*binder, -1);
    binder->setListener(listener);
    binder->setRequest(request);
    // exchange is set before start, so the caller holds the exchange before the binder can report
    // anything.
    exchange = binder;
    binder->start(scheduler, timeoutMs);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
