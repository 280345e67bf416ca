/*
 * Starts an asynchronous fail-over connection for the given address index: after the index check,
 * a fresh connect binder is started with SSL and reuse-port both off and no retry address.
 */
#include "sockets/jinet/connect/JHttpsSocketProvider.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JHttpsSocketProvider::connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                               const ISocketConnectListenerPtr& listener,
                                               ISocketConnectorPtr& connector, int32_t index) {
    QD_RETURN_IF_ERROR(checkIndex(index));
    std::shared_ptr<JCifoConnectBinder> binder;
    // A binder that cannot be created returns its error before anything is started.
    QD_RETURN_IF_ERROR(JCifoConnectBinder::create(binder));
    startConnectBinder(binder, scheduler, timeoutMs, false, false, listener, connector, index, nullptr);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
