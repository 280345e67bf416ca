// The stage that asks an HTTP proxy for a tunnel to the target with a CONNECT request, over the
// plan's connection to the proxy; once it completes, the socket is a raw byte stream to the target
// for the stages after it (TLS, JEDI). 407 challenges are answered inside its authenticating
// coordinator, and the body of the 200 is drained there, so the stage sees only the outcome. The
// transparent-proxy plan runs it with both host options false.
//
// Owns its coordinator, which reports to it; points at the response listener, which must outlive
// it. Owned by a shared pointer (create); scheduler thread of the plan only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageBase.h"
#include "sockets/jinet/http/JHttpAuthCoordinator.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JHttpProxyConnectorStageJedi : public JHttpProxyConnectorStageBase, private jhttp::IHttpListener {
public:
    // A stage over a new coordinator: the coordinator's failure handed up, 2004 "Error returned"
    // when the stage cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpProxyConnectorStageJedi>& out);

    explicit JHttpProxyConnectorStageJedi(const JHttpAuthCoordinatorPtr& coordinator);

    // Answers the proxy's challenges; empty: none are answered.
    void setAuthFactory(const IAuthFactoryPtr& factory) { authFactory_ = factory; }
    // Told of the proxy's final answer, also of a refusal; raw, not owned, may be null.
    void setResponseListener(jhttp::IHttpResponseListener* listener) { responseListener_ = listener; }

    // The base cancel, then the coordinator's: nothing is reported.
    void cancel() override;

protected:
    // Sends "CONNECT <host>:<port> HTTP/1.1" with "Host" the same authority, "Proxy-Connection"
    // "Keep-Alive" and a "User-Agent" unless the request has one. No host text: 2008 "No host".
    void startStage() override;

private:
    friend class testing::JStageTestPeer;

    // The tunnel is open, unless the 200 announced a body (4002 "Proxy handshake error").
    void handleHttpCompleted(const jhttp::JHttpResponse& response) override;
    // The coordinator's failure; a 400 (the proxy cannot reach the target) becomes 2008.
    void handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse& response) override;
    void handleHttpCancelled() override;

    const JHttpAuthCoordinatorPtr coordinator_;                 // never empty
    IAuthFactoryPtr authFactory_;                               // may be empty
    jhttp::IHttpResponseListener* responseListener_ = nullptr;  // not owned; may be null
};

using JHttpProxyConnectorStageJediPtr = std::shared_ptr<JHttpProxyConnectorStageJedi>;

}  // namespace sockets::jinet
