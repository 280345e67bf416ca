// The HTTP ping through a proxy: the plain-HTTP stage with the fixed request "GET"
// "/Jedi?request=ping&jedi=100", whose response body must say that the server took the ping
// ("response=0" among its URL-encoded pairs). The body is kept in a block of its own, at most
// kMaxBodyBytes: a longer body fails the stage at once, whatever "Content-Length" announced.
//
// Points at the response listener, which must outlive it. Owned by a shared pointer (create);
// scheduler thread of the plan only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttp.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JHttpProxyConnectorStageHttpPing : public JHttpProxyConnectorStageHttp {
public:
    // The most body bytes a ping answer may have: 1023.
    static constexpr uint64_t kMaxBodyBytes = 1023;

    // The HTTP stage's create, with the ping request set.
    static QDResult create(std::shared_ptr<JHttpProxyConnectorStageHttpPing>& out);

    using JHttpProxyConnectorStageHttp::JHttpProxyConnectorStageHttp;

    // Told of the response head; raw, not owned, may be null.
    void setResponseListener(jhttp::IHttpResponseListener* listener) { responseListener_ = listener; }

    // Accepts the ping when the body's "response" value reads as the number 0; otherwise fails with
    // 2017 "Invalid HTTP ping response".
    void handleHttpCompleted() override;
    // Sizes the body block: "Content-Length" + 1 bytes, at most kMaxBodyBytes + 1 (a block that
    // cannot be had fails the stage with 2004).
    void handleResponseHeaders(const jhttp::JHttpResponse& response, jhttp::IHttpBodyReader* reader) override;
    // Reads what arrived into the block; a body beyond kMaxBodyBytes ends the exchange and fails
    // the stage with 2017 "Invalid HTTP ping response".
    void handleBodyDataAvailable() override;

private:
    friend class testing::JStageTestPeer;

    // Ends the exchange, then fails the stage with failure.
    void abandon(QDResult failure);

    jhttp::IHttpResponseListener* responseListener_ = nullptr;  // not owned; may be null
    jhttp::IHttpBodyReader* bodyReader_ = nullptr;              // of the current response; not owned
    QDMemBlock body_;                                           // the body, then a 0 byte
    uint64_t contentLength_ = 0;                                // bytes; 0 when absent
    uint64_t bodyLength_ = 0;                                   // bytes received so far
};

}  // namespace sockets::jinet
