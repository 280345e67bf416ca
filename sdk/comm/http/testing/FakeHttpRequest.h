// Test helper: a request that records what its server agent and host ask of it, answers the wait
// check as the test sets it, and cancels itself through its queue host as a real request does.
// Safe to use from any thread. For test programs only.
#pragma once

#include <memory>
#include <mutex>

#include "comm/http/IHttpRequest.h"
#include "comm/http/IHttpRequestQueueHost.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDTask.h"

namespace comm::http {

// The failure report a timed-out request hands back; it does nothing when run.
class FakeFailureTask : public QDTask {
public:
    FakeFailureTask() : QDTask("HttpsExchangeFailure", 0) {}
    QDResult run(QDThread* /*thread*/) override { return QDError::eNoError; }
};

class FakeHttpRequest : public IHttpRequest {
public:
    void setQueueHost(IHttpRequestQueueHost* queueHost) override {
        std::lock_guard<std::mutex> lock(mutex_);
        queueHost_ = queueHost;
    }
    void touch() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++touches_;
    }
    // Stays while told to; otherwise leaves with a new FakeFailureTask, or with none when
    // cancelledOnLeave says the request was cancelled meanwhile.
    bool checkWaitTimeout(bool hostConnected, QDTaskPtr& failureTask) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++waitChecks_;
        lastHostConnected_ = hostConnected;
        if (staysQueued_) {
            return true;
        }
        if (!cancelledOnLeave_) {
            failureTask = std::make_shared<FakeFailureTask>();
        }
        return false;
    }
    void startOnHost(sockets::jscheduler::IScheduler* /*scheduler*/, IHttpRequestHost* /*host*/) override {}
    void onResponseHeaders(HttpResponse /*response*/) override {}
    void onBodyAvailable() override {}
    void onComplete() override {}
    void onFailure(const QDResult& /*failure*/) override {}
    void abort(QDTaskPtr& failureTask) override {
        std::lock_guard<std::mutex> lock(mutex_);
        failureTask.reset();
        ++aborts_;
    }
    void detachFromHost() override {}

    // What a real request does when its handle cancels it.
    void cancel() {
        IHttpRequestQueueHost* queueHost = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queueHost = queueHost_;
        }
        if (queueHost != nullptr) {
            queueHost->cancelRequest(this);
        }
    }

    // How the next wait checks answer: stay queued, or leave (with no failure task when cancelled).
    void leaveQueue(bool cancelled) {
        std::lock_guard<std::mutex> lock(mutex_);
        staysQueued_ = false;
        cancelledOnLeave_ = cancelled;
    }

    IHttpRequestQueueHost* queueHost() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queueHost_;
    }
    int touches() {
        std::lock_guard<std::mutex> lock(mutex_);
        return touches_;
    }
    int waitChecks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waitChecks_;
    }
    bool lastHostConnected() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastHostConnected_;
    }
    int aborts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return aborts_;
    }

private:
    std::mutex mutex_;                            // guards every member below
    IHttpRequestQueueHost* queueHost_ = nullptr;  // not owned; set by the agent that queued it
    int touches_ = 0;
    int waitChecks_ = 0;
    bool lastHostConnected_ = false;  // as given to the last wait check
    int aborts_ = 0;
    bool staysQueued_ = true;
    bool cancelledOnLeave_ = false;
};

using FakeHttpRequestPtr = std::shared_ptr<FakeHttpRequest>;

}  // namespace comm::http
