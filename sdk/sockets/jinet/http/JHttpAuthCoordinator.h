// An HTTP exchange that can authenticate to a proxy: given an authenticator, it takes the first
// header value from an authentication session, sends the request with it, and answers every 407
// by handing the proxy's challenge to the session and sending the request again with the
// session's next value. Between two attempts the previous answer's body is drained (a length or a
// chunked body) and the connection reopened when the proxy announced "close" or the body runs to
// the close. Without an authenticator it is a plain exchange. Either way only a 200 completes: any
// other status fails with 4004 (so credentials never go to an origin server's 401). It can drain
// the body of the 200 too, so that a tunnel starts on a clean connection.
//
// Calling order: fill getRequest, set the policy, socket manager, listener, configuration,
// authenticator and drain switch, then start (again for each run). Owns its session; points at
// the configuration and the listener, which must outlive it. Owned by a shared pointer (create);
// scheduler thread only, the session's calls included.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpCoordinatorBase.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/auth/IAuthListener.h"
#include "sockets/jinet/auth/IAuthSession.h"

namespace sockets::jinet {

class JInetConfig;

class JHttpAuthCoordinator : public jhttp::JHttpCoordinatorBase, private IAuthListener {
public:
    // A coordinator over a director of its own, which reports to it: 2004 "Error returned" when
    // either cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpAuthCoordinator>& out);

    explicit JHttpAuthCoordinator(const JStageDirectorPtr& director);
    ~JHttpAuthCoordinator() override;

    // Handed to the reconnect stage; not owned.
    void setInetConfig(JInetConfig* config) { config_ = config; }
    // Empty: no authentication, and a 407 fails with 4005 "No authenticator".
    void setAuthFactory(const IAuthFactoryPtr& factory) { factory_ = factory; }
    // Drain the body of a 200 before reporting it; the reported head then says "Content-Length" 0.
    void setDiscardBodyOnSuccess(bool discard) { discardBodyOnSuccess_ = discard; }

    // Without an authenticator the request goes out at once; with one, a new session supplies the
    // first header value (normally before this returns) and the exchange begins then. A session
    // the authenticator cannot make (its challenge is of another scheme) fails the run with 4005
    // "Authentication aborted".
    void start(IScheduler* scheduler, uint32_t timeoutMs) override;
    // Withdraws the session's pending credentials request, then the base cancel.
    void cancel() override;

    // The head is in: a 407 is answered, a 200 completes (after its drain), anything else fails.
    void onStagesCompleted() override;
    // Withdraws the session's pending credentials request, then the base's.
    void onStagesAborted() override;

protected:
    void _onTimeout() override;
    void _fail(QDResult result) override;

private:
    // A refusal of the credentials (2006) fails as 4005 with the status line that carried it, so
    // that whoever owns the connection hears an authentication failure, not a connection failure;
    // any other failure as it is.
    void onAuthFailed(const QDResult& result) override;
    void onAuthAborted() override;
    // Sets (or, for an empty value, removes) the authorization field and sends the request again,
    // after draining the last answer's body and reconnecting where needed.
    void onAuthHeader(const QDString& value) override;
    void onCredentialsTimeout() override;

    // A 407: the first challenge the authenticator supports goes to the session.
    void _handleChallenge();
    // Appends a stage that drops the body after head (its framing decides how), on the coordinator's
    // socket manager, at most limit bytes (0: the whole body). keepConnection: the connection goes
    // on as it is (the tunnel after a 200); otherwise it is closed unless head allows its reuse.
    QDResult appendDrainStage(const jhttp::JHttpResponse& head, uint64_t limit, bool keepConnection);
    // Appends a stage that reopens the socket manager's connection to the same proxy.
    QDResult appendReconnectStage();
    void cancelSession();

    JInetConfig* config_ = nullptr;  // not owned; null until set
    IAuthFactoryPtr factory_;        // empty: no authentication
    IAuthSessionPtr session_;        // of the last start; empty without an authenticator
    bool discardBodyOnSuccess_ = false;
    bool bodyDiscarded_ = false;  // the body of this run's 200 has been drained
};

using JHttpAuthCoordinatorPtr = std::shared_ptr<JHttpAuthCoordinator>;

}  // namespace sockets::jinet
