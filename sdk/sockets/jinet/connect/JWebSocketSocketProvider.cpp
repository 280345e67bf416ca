/*
 * Starts one WebSocket connection for a fail-over slot: it checks the index, wraps the caller's
 * handshake listener so the binder always has one, builds a binder from the provider's stored
 * texts and options, and hands it to the base class to run.
 */
#include "sockets/jinet/connect/JWebSocketSocketProvider.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JWebSocketConnectBinder.h"

namespace sockets::jinet {

QDResult JWebSocketSocketProvider::connectToServer(
    jscheduler::IScheduler* scheduler, uint32_t timeoutMs, const ISocketConnectListenerPtr& listener,
    const IWebSocketHandshakeAdvisoryListenerPtr& handshakeListener, ISocketConnectorPtr& connector,
    int32_t index) {
    // The index is checked first, so a bad index fails before anything is allocated.
    QD_RETURN_IF_ERROR(checkIndex(index));
    // With nothrow new, running out of memory returns eNoMemory instead of throwing.
    const IWebSocketHandshakeAdvisoryListenerPtr adapter(
        new (std::nothrow) WebSocketHandshakeListenerAdapter(handshakeListener));
    if (adapter == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JWebSocketConnectBinder> binder;
    QD_RETURN_IF_ERROR(JWebSocketConnectBinder::create(host_, path_, subProtocol_, headers_, messageMode_,
                                                       binaryFrames_, adapter, binder));
    startConnectBinder(binder, scheduler, timeoutMs, false, false, listener, connector, index, nullptr);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
