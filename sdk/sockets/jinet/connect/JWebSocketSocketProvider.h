// The WebSocket socket provider: fail-over connections over its addresses that end with the
// WebSocket handshake, made with the texts, fields and framing options its creator was given,
// which it keeps for its whole life. Named "WebSocket connect".
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jinet/connect/IWebSocketSocketProvider.h"
#include "sockets/jinet/connect/JFailOverSocketProviderBase.h"

namespace sockets::jinet {

class JWebSocketSocketProvider : public JFailOverSocketProviderBase, public IWebSocketSocketProvider {
public:
    // Passes each handshake response to the caller's listener, when there is one, so the handshake
    // stage always has a listener.
    class WebSocketHandshakeListenerAdapter : public IWebSocketHandshakeAdvisoryListener {
    public:
        explicit WebSocketHandshakeListenerAdapter(IWebSocketHandshakeAdvisoryListenerPtr listener)
            : listener_(std::move(listener)) {}
        WebSocketHandshakeListenerAdapter(const WebSocketHandshakeListenerAdapter&) = delete;
        WebSocketHandshakeListenerAdapter& operator=(const WebSocketHandshakeListenerAdapter&) = delete;

        void handleHandshakeResponse(const jhttp::JHttpHeaderList& headers) override {
            if (listener_ != nullptr) {
                listener_->handleHandshakeResponse(headers);
            }
        }

    private:
        const IWebSocketHandshakeAdvisoryListenerPtr listener_;  // may be empty
    };

    // The handshake's host, resource path, sub-protocol, extra fields and the two framing options.
    JWebSocketSocketProvider(const QDString& host, const QDString& path, const QDString& subProtocol,
                             const jhttp::JHttpHeaderList& headers, bool messageMode, bool binaryFrames)
        : JFailOverSocketProviderBase("WebSocket connect", true),
          host_(host),
          path_(path),
          subProtocol_(subProtocol),
          headers_(headers),
          messageMode_(messageMode),
          binaryFrames_(binaryFrames) {}

    QDResult connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                             const ISocketConnectListenerPtr& listener,
                             const IWebSocketHandshakeAdvisoryListenerPtr& handshakeListener,
                             ISocketConnectorPtr& connector, int32_t index) override;

private:
    const QDString host_;
    const QDString path_;
    const QDString subProtocol_;
    const jhttp::JHttpHeaderList headers_;
    const bool messageMode_;
    const bool binaryFrames_;
};

}  // namespace sockets::jinet
