// The WebSocket handshake stage at the end of a WebSocket plan: it runs the client side of the RFC
// 6455 opening handshake as one HTTP/1.1 exchange on the plan's connection (a fresh random key per
// run), tells its handshake listener the response's headers, checks the response, and then pushes
// the WebSocket framing filter on the socket, so that the socket's users read and write message
// payloads. Bytes that came with the response (a first frame) go to the filter. The exchange has a
// time-out of its own, 30000 ms, whatever the plan's overall time-out.
//
// Owned by a shared pointer; owns its HTTP coordinator, shares its handshake listener with the
// owner. Scheduler thread of the plan only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jinet/connect/IWebSocketHandshakeAdvisoryListener.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"

namespace sockets::jinet {

class JWebSocketConnectorStageTestPeer;

class JWebSocketConnectorStage : public JConnectorStageBase, public jhttp::IHttpListener {
public:
    static constexpr uint32_t kPathBit = 0x40;
    // The handshake's own time-out.
    static constexpr uint32_t kHandshakeTimeoutMs = 30000;
    // Random bytes of a key.
    static constexpr size_t kKeySize = 16;

    // A stage for the "Host" value host, the request target resource and the subprotocol protocol
    // (empty: none asked for); extraHeaders go first in the request; the two framing options go to
    // the framing filter unchanged; listener (never empty) hears every response's headers. 2000; the
    // coordinator's failure with "Error returned"; 2004 "Error returned" when the stage cannot be
    // allocated.
    static QDResult create(const QDString& host, const QDString& resource, const QDString& protocol,
                           const jhttp::JHttpHeaderList& extraHeaders, bool framingOptionA,
                           bool framingOptionB, const IWebSocketHandshakeAdvisoryListenerPtr& listener,
                           std::shared_ptr<JWebSocketConnectorStage>& out);

    JWebSocketConnectorStage(const jhttp::JSimpleHttpCoordinatorPtr& coordinator, const QDString& host,
                             const QDString& resource, const QDString& protocol,
                             const jhttp::JHttpHeaderList& extraHeaders, bool framingOptionA,
                             bool framingOptionB, const IWebSocketHandshakeAdvisoryListenerPtr& listener);

    // The base cancel, then the exchange is cancelled silently.
    void cancel() override;

    // The response head: the listener hears its headers, then the checks decide (the first failing
    // one fails the stage with 2025); a response that passes gets the framing filter pushed (a
    // failure to make it fails the stage with its code and "Error occurred") and completes the
    // stage.
    void handleHttpCompleted(const jhttp::JHttpResponse& response) override;
    // The exchange failed: its failure, "Failed WebSocket handshake, code=%d" and 4002.
    void handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse& response) override;
    // The 30000 ms ran out, or the exchange was aborted: 2024 "Timed out during WebSocket handshake".
    void handleHttpCancelled() override;

protected:
    // Builds the request and starts the exchange. A request that cannot be built (random source,
    // digest) fails the stage with its failure, "Failed to construct WebSocket HTTP request,
    // code=%d" and 4002.
    void startStage() override;

private:
    friend class JWebSocketConnectorStageTestPeer;

    // A new key and the accept value the server owes for it.
    QDResult makeKey();
    // The request on the coordinator: "GET" of the resource, the extra headers, the upgrade headers
    // with a new key, the HTTP/1.1 policy with "Connection: Upgrade"; the coordinator set up.
    QDResult buildRequest();

    const jhttp::JSimpleHttpCoordinatorPtr coordinator_;  // never empty
    const QDString host_;
    const QDString resource_;
    const QDString protocol_;  // empty: none asked for
    const jhttp::JHttpHeaderList extraHeaders_;
    const bool framingOptionA_;
    const bool framingOptionB_;
    const IWebSocketHandshakeAdvisoryListenerPtr listener_;  // never empty
    std::shared_ptr<kelcrypto::IRng> random_;  // the key's source; empty: the process's generator
    QDString key_;                             // Sec-WebSocket-Key of the current run
    QDString expectedAccept_;                  // the Sec-WebSocket-Accept it calls for
};

}  // namespace sockets::jinet
