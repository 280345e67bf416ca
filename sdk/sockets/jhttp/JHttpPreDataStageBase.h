// The first stage of a data coordinator: runs an HTTP coordinator (request and response head) as one
// stage, and hands the head, also the head of a failed exchange, to its response listener (the body
// stage) before it ends. Owns the coordinator, which points back at this stage as its listener;
// points at the response listener, which must outlive it. Owned by a shared pointer; scheduler
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/IHttpPolicy.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpCoordinatorBase.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jhttp {

class JHttpPreDataStageBase : public jscheduler::JStageBase,
                              public IHttpListener,
                              public std::enable_shared_from_this<JHttpPreDataStageBase> {
public:
    using IScheduler = jscheduler::IScheduler;

    // The coordinator's listener must be set to this stage by whoever makes the pair.
    explicit JHttpPreDataStageBase(JHttpCoordinatorBasePtr coordinator);
    JHttpPreDataStageBase(const JHttpPreDataStageBase&) = delete;
    JHttpPreDataStageBase& operator=(const JHttpPreDataStageBase&) = delete;

    // Forwarded to the coordinator.
    JHttpRequest& getRequest() { return coordinator_->getRequest(); }
    void setPolicy(const IHttpPolicyPtr& policy) { coordinator_->setPolicy(policy); }
    void setSocketManager(const jscheduler::ISocketConnectManagerPtr& manager) {
        coordinator_->setSocketManager(manager);
    }
    void setIoTimeout(uint32_t ms) { coordinator_->setIoTimeout(ms); }
    void releaseSocket() { coordinator_->releaseSocket(); }
    // Told the head before the stage ends; raw, not owned, may be null.
    void setResponseListener(IHttpResponseListener* listener) { responseListener_ = listener; }

    // Starts the coordinator with what the host has left of its time.
    void start(IScheduler* scheduler) override;
    // Cancels the coordinator; the host hears nothing more of this run.
    void cancel() override;

    void handleHttpCompleted(const JHttpResponse& response) override;
    void handleHttpFailed(const QDResult& result, const JHttpResponse& response) override;
    void handleHttpCancelled() override;

private:
    JHttpCoordinatorBasePtr coordinator_;                // never empty
    IHttpResponseListener* responseListener_ = nullptr;  // not owned; may be null
    bool cancelled_ = false;                             // cancel came after the last start
};

using JHttpPreDataStageBasePtr = std::shared_ptr<JHttpPreDataStageBase>;

}  // namespace sockets::jhttp
