// The connector that makes one connection by one connection spec on one socket: on connect it has
// the protocol's compiler build the connection spec's plan through a JPlanBuilder (ordinary stages appended
// as they are, ping stages timed through an interceptor), refuses a plan that lost a stage or its
// TLS connector, then runs the plan under one overall time-out and tells its listener the
// connected socket or how the attempt ended. Along the way it records, when given a JSpecExtra,
// what the discovery wants to know: the socket flags the stages asked for, the last proxy or server
// challenge, the ping times and, in verify mode, that the connection spec was verified.
//
// Calling order: create, init, the four JBaseConnector setters, setSpec, setSocketCreator and the
// switches, then connect; cancel at any time. Exactly one of the listener's four reports ends each
// connect, on the scheduler's thread, from inside connect when the plan cannot be built. The
// director can be connected again after an outcome; each connect builds a fresh plan.
//
// Owns its connect manager and stage director (which holds it weakly); shares the connection spec
// and the record; points at the request, its body listener and everything JBaseConnector points at. Owned
// by a shared pointer (create); scheduler thread of connect only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/connect/ITimingEventListener.h"
#include "sockets/jinet/connect/JBaseConnector.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jhttp {
class IHttpBodyListener;
struct JHttpRequestParams;
}  // namespace sockets::jhttp

namespace sockets::jinet {

class JConnectDirector : public JBaseConnector,
                         public jscheduler::IStageDirectorListener,
                         public jhttp::IHttpResponseListener,
                         public ITimingEventListener,
                         public std::enable_shared_from_this<JConnectDirector> {
public:
    // A director over a new connect manager and stage director, which reports to it: 2000; the
    // manager's failure handed up, or 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JConnectDirector>& out);

    JConnectDirector(std::shared_ptr<jscheduler::JSocketConnectManager> manager,
                     jscheduler::JStageDirectorPtr stageDirector);

    // The creator of the plan's socket (TCP or UDP, made from the configuration).
    void setSocketCreator(const std::shared_ptr<jscheduler::IJSocketCreator>& creator);
    // The connection spec to connect by, and where the observations go (may be empty: none are kept).
    void setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& record);
    // Verify mode: the protocol's ping test ends the plan, and success marks the record verified.
    void setMarkVerified(bool verify) { verify_ = verify; }
    // The caller runs TLS over the connection itself, so the plan adds none for the port.
    void setForSsl(bool forSsl) { forSsl_ = forSsl; }
    // Writes the "Creating ... socket" line with prefix in front.
    void setLogging(bool on, const QDString& prefix);
    // The request an HTTP proxy plan sends instead of its ping, and the listener of its response;
    // raw, not owned, may be null.
    void setHttpRequest(const jhttp::JHttpRequestParams* request) { httpRequest_ = request; }
    void setHttpBodyListener(jhttp::IHttpBodyListener* listener) { httpBodyListener_ = listener; }

    // Builds the plan and starts it with timeoutMs for the whole plan. The plan's failure (an
    // unsupported connection type, a stage left out, TLS asked for and not added) and a director
    // without compiler, configuration, target or connection spec (2035) are reported as failed from inside
    // this call, with nothing started.
    void connect(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) override;
    // The stage director's cancel: the listener hears cancelled while a plan runs, nothing otherwise.
    void cancel() override;

    // The plan's outcome: connected with the manager's socket, which the manager gives up (a later
    // connect leaves it open); failed, cancelled or timed out after the half-made socket is closed.
    void onStagesCompleted() override;
    void onStagesFailed(QDResult result) override;
    void onStagesCancelled() override;
    void onStagesAborted() override;

    // A proxy or ping stage's response: its challenge goes to the record.
    void handleResponse(const jhttp::JHttpResponse& response) override;
    // A ping time goes to the record.
    void handleTimingEvent(uint32_t kind, uint32_t value) override;

private:
    // 2000 when everything connect needs was given; else 2035.
    QDResult checkReady() const;
    // Builds the plan into the stage director: 2000, or why there is no plan to run.
    QDResult buildPlan();

    const std::shared_ptr<jscheduler::JSocketConnectManager> manager_;  // never empty
    const jscheduler::JStageDirectorPtr stageDirector_;                 // never empty
    JConnectionSpecPtr spec_;                                           // empty until setSpec
    JSpecExtraPtr record_;                                              // may stay empty
    bool verify_ = false;
    bool forSsl_ = false;
    bool logging_ = false;
    QDString logPrefix_;
    const jhttp::JHttpRequestParams* httpRequest_ = nullptr;  // not owned; may be null
    jhttp::IHttpBodyListener* httpBodyListener_ = nullptr;    // not owned; may be null
};

using JConnectDirectorPtr = std::shared_ptr<JConnectDirector>;

}  // namespace sockets::jinet
