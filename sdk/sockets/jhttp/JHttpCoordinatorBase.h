// One HTTP/1.x exchange up to and including the response head: a send stage writes the request
// and a head stage reads the status line and the header fields, one after the other on a stage
// director, under an overall time-out. The outcome reaches one IHttpListener exactly once per
// start: completed (decided by the concrete coordinator), failed, or cancelled on a time-out; a
// cancel by the owner tells nobody. The body is not read here, and the connection is not opened
// here: both stages ask the socket manager for it, and the response keeps it for whoever reads on.
// Only a failure gives it up, by aborting the manager.
//
// Calling order: fill getRequest, set the policy (optional), the socket manager, the listener and
// the inactivity time-out, then start. A coordinator may be started again, on the same connection
// when the last response still holds it and allows it (JHttpResponse::mayReuseConnection);
// otherwise that connection is closed and the manager asked for a new one. The stages of an
// exchange that nothing can reach any more carry the next one, so that a kept connection costs no
// new stages.
// Owned by a shared pointer before it starts; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/IHttpPolicy.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JStageDirector.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jhttp {

class JHttpStageReadResponseHeaders;
class JHttpStageSendRequest;

class JHttpCoordinatorBase : public jscheduler::JTimeoutHelperT<JHttpCoordinatorBase>,
                             public jscheduler::IStageDirectorListener,
                             public IHttpResponseListener,
                             public std::enable_shared_from_this<JHttpCoordinatorBase> {
public:
    using IScheduler = jscheduler::IScheduler;
    using ISocketConnectManagerPtr = jscheduler::ISocketConnectManagerPtr;
    using JStageDirectorPtr = jscheduler::JStageDirectorPtr;

    // Empty request and response, no policy, socket manager or listener, no inactivity time-out.
    explicit JHttpCoordinatorBase(const JStageDirectorPtr& director);
    ~JHttpCoordinatorBase() override;

    // Filled by the caller before start.
    JHttpRequest& getRequest() { return request_; }
    void setPolicy(const IHttpPolicyPtr& policy) { policy_ = policy; }
    // Required before start: the source of the connection for both stages.
    void setSocketManager(const ISocketConnectManagerPtr& manager) { socketManager_ = manager; }
    // Required before start; raw, not owned.
    void setListener(IHttpListener* listener) { listener_ = listener; }
    // Milliseconds of silence each stage bears; 0: no limit.
    void setIoTimeout(uint32_t ms) { ioTimeout_ = ms; }
    // Drops the response's pointer to the connection.
    void releaseSocket() { response_.setSocket(nullptr); }

    // Sends the request and reads the head on scheduler within timeoutMs (0xFFFFFFFF: no limit;
    // 0: already expired). Every implementation begins with _prepareStart and
    // _addSendReceiveStages.
    virtual void start(IScheduler* scheduler, uint32_t timeoutMs) = 0;
    // Ends the run silently: stops the time-out and cancels the director.
    virtual void cancel();

    // A stage failed: the exchange fails with its result.
    void onStagesFailed(QDResult result) override;
    // The owner cancelled the director: nothing more to do.
    void onStagesCancelled() override;
    // The director's time-out expired or a stage gave up: the listener hears cancelled.
    void onStagesAborted() override;
    // The head stage read the response: keep a copy.
    void handleResponse(const JHttpResponse& response) override;

protected:
    // The overall time-out expired: cancel the director, the listener hears cancelled.
    void _onTimeout() override;

    // Remembers the scheduler, arms the overall time-out and clears the director's stages; a stage
    // of the last exchange that is not kept for the next one goes with them. Starting without a
    // listener is a failed requirement.
    void _prepareStart(IScheduler* scheduler, uint32_t timeoutMs);
    // Hands the last response's connection on (closed unless that response allows another
    // exchange), completes the request (a missing method becomes "GET", the policy is applied),
    // empties the response and appends the send and head stages to the director. 2035 without a
    // socket manager; a request that cannot be framed (JHttpRequest::createStream) is handed up.
    QDResult _addSendReceiveStages();
    // Called by _addSendReceiveStages once the policy is applied, before the request is framed: a
    // derived exchange corrects what the policy cannot know (nothing by default).
    virtual void _completeRequest(JHttpRequest& /*request*/) {}
    // Gives the exchange up (abort the connect, drop the connection, stop the time-out, cancel the
    // director) and tells the listener handleHttpFailed with the response as far as it was read.
    virtual void _fail(QDResult result);
    // Fails with 4004 "HTTP request failed: <status> <reason>", for a status the coordinator does
    // not accept.
    void _failWithHttpStatus();

    const JStageDirectorPtr& getDirector() const { return director_; }
    const ISocketConnectManagerPtr& getSocketManager() const { return socketManager_; }
    JHttpResponse& getResponse() { return response_; }
    IHttpListener* getListener() const { return listener_; }
    uint32_t getIoTimeout() const { return ioTimeout_; }

private:
    JStageDirectorPtr director_;
    ISocketConnectManagerPtr socketManager_;
    IHttpPolicyPtr policy_;  // optional
    JHttpRequest request_;
    JHttpResponse response_;
    IHttpListener* listener_ = nullptr;  // not owned
    uint32_t ioTimeout_ = 0;
    // The stages of the last exchange, kept for the next one; empty before the first.
    std::shared_ptr<JHttpStageSendRequest> send_;
    std::shared_ptr<JHttpStageReadResponseHeaders> head_;
};

using JHttpCoordinatorBasePtr = std::shared_ptr<JHttpCoordinatorBase>;

}  // namespace sockets::jhttp
