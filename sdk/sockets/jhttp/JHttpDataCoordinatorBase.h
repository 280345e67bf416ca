// A whole HTTP/1.x exchange including the response body: a pre-data stage runs the request and
// reads the head, then a body stage reads the body from the same connection. The coordinator hosts
// the two stages itself (no director), under one overall time-out, keeps a copy of the head
// extended by chunk trailers, and reports the outcome through the flavour's listener: completed,
// failed, or cancelled on a time-out; cancel is silent. Owns both stages, which hold it weakly as
// their host.
//
// Calling order: make the stages and the coordinator, _initStages once it is owned by a shared
// pointer, set the request, policy, socket manager, time-outs and listeners, start; afterwards
// reset before the coordinator or its connection is dropped. A finished coordinator may be started
// again: the inner coordinator then hands the connection on only when the last response allows it
// (JHttpResponse::mayReuseConnection, which learns from the body stage whether the body was read
// to its end), and otherwise closes it so that the manager opens a new one. Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpChunkedResponseListener.h"
#include "sockets/jhttp/IHttpPolicy.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpPreDataStageBase.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JHttpStageReadBodyBase.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/IStageHost.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jhttp {

class JHttpDataCoordinatorBase : public jscheduler::JTimeoutHelperT<JHttpDataCoordinatorBase>,
                                 public jscheduler::IStageHost,
                                 public IHttpResponseListener,
                                 public IHttpChunkedResponseListener,
                                 public std::enable_shared_from_this<JHttpDataCoordinatorBase> {
public:
    using IScheduler = jscheduler::IScheduler;

    JHttpDataCoordinatorBase(JHttpPreDataStageBasePtr preDataStage, JHttpStageReadBodyBasePtr bodyStage);
    ~JHttpDataCoordinatorBase() override;

    // The request of the inner coordinator, filled by the caller before start.
    JHttpRequest& getRequest() { return preDataStage_->getRequest(); }
    void setPolicy(const IHttpPolicyPtr& policy) { preDataStage_->setPolicy(policy); }
    // The source of the connection, for the inner coordinator and the body stage.
    void setSocketManager(const jscheduler::ISocketConnectManagerPtr& manager);
    // Milliseconds of silence each stage bears; 0: no limit.
    void setIoTimeout(uint32_t ms);

    // Runs the exchange on scheduler within timeoutMs (0xFFFFFFFF: no limit; 0: already expired).
    // A run still under way ends first, silently.
    void start(IScheduler* scheduler, uint32_t timeoutMs);
    // Ends a run silently: stops the time-out, cancels the running stage and drops the response's
    // connection. The listener is not called.
    void cancel();
    // Drops every pointer to the connection: the response's, the inner coordinator's and the body
    // stage's.
    void reset();

    // The stages' host.
    void onStageStarted() override;
    // The head is in: the body stage starts. The body is in: the listener hears completed.
    void onStageCompleted() override;
    void onStageFailed(QDResult result) override;
    void onStageCancelled() override;
    uint32_t getRemainingTime() override;
    // Index 0 while the head is read, 1 while the body is; count 2.
    void getStageProgress(uint32_t& index, uint32_t& count) override;

    // The head, from the body stage: kept as the response.
    void handleResponse(const JHttpResponse& response) override;
    // The trailers of a chunked body join the response's fields.
    void handleTrailers(const JHttpHeaderList& trailers) override;

protected:
    // Links the stages: the pre-data stage tells the body stage the head, the body stage tells this
    // coordinator, and both report to it. Once, after the coordinator is owned by a shared pointer.
    void _initStages();
    // The overall time-out expired: the running stage is cancelled, the listener hears cancelled.
    void _onTimeout() override;

    // The flavour's listener calls, each the last thing a run does.
    virtual void _notifyCompleted() = 0;
    virtual void _notifyFailed(const QDResult& result) = 0;
    virtual void _notifyCancelled() = 0;

    // Whether the overall time-out keeps running while the body is read (true unless a flavour
    // turns it off).
    void setKeepTimerForBody(bool keep) { keepTimerForBody_ = keep; }
    const JHttpResponse& getResponse() const { return response_; }
    const JHttpStageReadBodyBasePtr& getBodyStage() const { return bodyStage_; }

private:
    // Ends the run before a listener call: the time-out stops and nothing runs any more.
    void endRun();
    // The stage running now.
    jscheduler::IStage& currentStage() const;

    JHttpPreDataStageBasePtr preDataStage_;  // never empty
    JHttpStageReadBodyBasePtr bodyStage_;    // never empty
    JHttpResponse response_;                 // the head, extended by chunk trailers
    bool keepTimerForBody_ = true;
    bool running_ = false;    // a stage runs
    bool bodyPhase_ = false;  // the body stage, rather than the pre-data stage, runs (or ran last)
};

using JHttpDataCoordinatorBasePtr = std::shared_ptr<JHttpDataCoordinatorBase>;

}  // namespace sockets::jhttp
