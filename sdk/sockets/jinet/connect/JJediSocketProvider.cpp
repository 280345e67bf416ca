/*
 * Starts JEDI fail-over connections, either asynchronously through connectToServer or blocking
 * through connect, passing the caller's SSL and reuse-port switches to the binder. A retry index
 * set through setRetryIndex is used only by the next connectToServer: it picks the address given
 * to the binder as retry address, and is then reset to -1.
 */
#include "sockets/jinet/connect/JJediSocketProvider.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JJediSocketProvider::connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                              bool forSsl, bool reusePort,
                                              const ISocketConnectListenerPtr& listener,
                                              ISocketConnectorPtr& connector, int32_t index) {
    QD_RETURN_IF_ERROR(checkIndex(index));
    std::shared_ptr<JCifoConnectBinder> binder;
    QD_RETURN_IF_ERROR(JCifoConnectBinder::create(binder));
    JAddressPtr retryAddress;
    // An index out of range, such as 5 with three addresses, gives no retry address, but it is
    // still cleared.
    if (retryIndex_ >= 0 && static_cast<size_t>(retryIndex_) < getAddresses().size()) {
        retryAddress = getAddresses()[static_cast<size_t>(retryIndex_)];
    }
    retryIndex_ = -1;
    startConnectBinder(binder, scheduler, timeoutMs, forSsl, reusePort, listener, connector, index,
                       retryAddress);
    return QDError::eNoError;
}

QDResult JJediSocketProvider::connect(uint32_t timeoutMs, bool forSsl, bool reusePort,
                                      jscheduler::JSocketPtr& socket, int32_t index, uint32_t* connectedIndex,
                                      const std::atomic<bool>* cancel) {
    // Every caller argument is forwarded to connectToServer, so blocking connects use and clear
    // the retry index too.
    return connectBlocking(
        cancel,
        [&](jscheduler::IScheduler* scheduler, const ISocketConnectListenerPtr& listener,
            ISocketConnectorPtr& connector) {
            return connectToServer(scheduler, timeoutMs, forSsl, reusePort, listener, connector, index);
        },
        socket, connectedIndex);
}

}  // namespace sockets::jinet
