// The connect binder of the WebSocket socket provider: as the fail-over connect binder, but every
// plan ends with the WebSocket handshake, so the client receives a handshaked socket. Its compiler
// wraps the connection-spec provider's protocol compiler, taken once, at the first connection spec.
//
// Calling order and ownership as JCifoConnectBinder's; owns the compiler add-on with the handshake
// texts, fields, framing options and the handshake observer. Scheduler thread of the start.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jinet/connect/IWebSocketHandshakeAdvisoryListener.h"
#include "sockets/jinet/connect/JCifoConnectBinder.h"
#include "sockets/jinet/protocol/JWebSocketCompilerAddOn.h"

namespace sockets::jinet {

class JWebSocketConnectBinder : public JCifoConnectBinder {
public:
    // The handshake's host, resource path, sub-protocol, extra fields, framing options and observer
    // of its response. The coordinator's failure handed up, or 2004 "Error returned" (out untouched).
    static QDResult create(const QDString& host, const QDString& path, const QDString& subProtocol,
                           const jhttp::JHttpHeaderList& headers, bool messageMode, bool binaryFrames,
                           const IWebSocketHandshakeAdvisoryListenerPtr& observer,
                           std::shared_ptr<JWebSocketConnectBinder>& out);

protected:
    // The add-on over the connection-spec provider's compiler.
    ISpecCompiler* getSpecCompiler() override;

private:
    JWebSocketConnectBinder(std::shared_ptr<JCifoConnectCoordinator> coordinator, const QDString& host,
                            const QDString& path, const QDString& subProtocol,
                            const jhttp::JHttpHeaderList& headers, bool messageMode, bool binaryFrames,
                            const IWebSocketHandshakeAdvisoryListenerPtr& observer)
        : JCifoConnectBinder(std::move(coordinator)),
          addOn_(host, path, subProtocol, headers, messageMode, binaryFrames, observer) {}

    JWebSocketCompilerAddOn addOn_;
};

}  // namespace sockets::jinet
