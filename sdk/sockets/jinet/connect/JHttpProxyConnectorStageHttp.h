// The stage that sends one ordinary HTTP request through an HTTP proxy, over the plan's connection
// to it, with the target named in an absolute request target (unless turned off), and hands the
// response head and body to its body listener as they arrive. 407 challenges are answered inside
// its authenticating data coordinator, so the stage sees only the outcome: a 200 whose body was
// read completes it, anything else fails it with the coordinator's result.
//
// Owns its data coordinator, which reports to it; points at the body listener, which must outlive
// it. Owned by a shared pointer (create); scheduler thread of the plan only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttpRequestParams.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageBase.h"
#include "sockets/jinet/http/JHttpDataAuthCoordinator.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JHttpProxyConnectorStageHttp : public JHttpProxyConnectorStageBase,
                                     public jhttp::IHttpCoordListener,
                                     public jhttp::IHttpBodyListener {
public:
    // A stage over a new data coordinator: the coordinator's failure handed up, 2004 "Error
    // returned" when the stage cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpProxyConnectorStageHttp>& out);

    explicit JHttpProxyConnectorStageHttp(const JHttpDataAuthCoordinatorPtr& coordinator);

    // True at construction: the request line names the target in full ("http://host[:port]/...").
    void setUseAbsoluteUrl(bool useAbsoluteUrl) { useAbsoluteUrl_ = useAbsoluteUrl; }
    // Copies the request into the coordinator's; its target is the path on the target server.
    void setRequest(const jhttp::JHttpRequestParams& request);
    // Answers the proxy's challenges; empty: none are answered.
    void setAuthFactory(const IAuthFactoryPtr& factory) { authFactory_ = factory; }
    // Handed the head and the body events; raw, not owned, may be null.
    void setBodyListener(jhttp::IHttpBodyListener* listener) { bodyListener_ = listener; }

    // The base cancel, then the data coordinator's: nothing is reported.
    void cancel() override;

    void handleHttpCompleted() override;
    void handleHttpFailed(const QDResult& result) override;
    void handleHttpCancelled() override;
    void handleResponseHeaders(const jhttp::JHttpResponse& response, jhttp::IHttpBodyReader* reader) override;
    void handleBodyDataAvailable() override;

protected:
    // Sends the request through the proxy with the configuration's HTTP policy for the host text.
    // No host text: 2008 "No host".
    void startStage() override;

    // The request's target as the caller set it, before any rewriting to the absolute form.
    void setRequestTarget(const char* target);
    const JHttpDataAuthCoordinatorPtr& getCoordinator() const { return coordinator_; }

private:
    friend class testing::JStageTestPeer;

    const JHttpDataAuthCoordinatorPtr coordinator_;  // never empty
    QDString requestTarget_;                         // each run's request names it afresh
    bool useAbsoluteUrl_ = true;
    IAuthFactoryPtr authFactory_;                       // may be empty
    jhttp::IHttpBodyListener* bodyListener_ = nullptr;  // not owned; may be null
};

using JHttpProxyConnectorStageHttpPtr = std::shared_ptr<JHttpProxyConnectorStageHttp>;

}  // namespace sockets::jinet
