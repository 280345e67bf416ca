/*
 * Creates the WebSocket connect binder around a new fail-over coordinator, and gives plans a
 * compiler add-on that wraps the base binder's compiler. The base compiler is attached lazily, at
 * the first getSpecCompiler call, and kept from then on.
 */
#include "sockets/jinet/connect/JWebSocketConnectBinder.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JWebSocketConnectBinder::create(const QDString& host, const QDString& path,
                                         const QDString& subProtocol, const jhttp::JHttpHeaderList& headers,
                                         bool messageMode, bool binaryFrames,
                                         const IWebSocketHandshakeAdvisoryListenerPtr& observer,
                                         std::shared_ptr<JWebSocketConnectBinder>& out) {
    std::shared_ptr<JCifoConnectCoordinator> coordinator;
    // A coordinator failure returns before anything is allocated, leaving out untouched.
    QD_RETURN_IF_ERROR(JCifoConnectCoordinator::create(coordinator));
    std::shared_ptr<JWebSocketConnectBinder> made(new (std::nothrow) JWebSocketConnectBinder(
        std::move(coordinator), host, path, subProtocol, headers, messageMode, binaryFrames, observer));
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // out is assigned only once both the coordinator and the binder exist.
    out = std::move(made);
    return QDError::eNoError;
}

ISpecCompiler* JWebSocketConnectBinder::getSpecCompiler() {
    // Only the first call takes the base compiler; later calls return the add-on as it already is.
    if (!addOn_.hasBaseCompiler()) {
        addOn_.setBaseCompiler(JCifoConnectBinder::getSpecCompiler());
    }
    return &addOn_;
}

}  // namespace sockets::jinet
