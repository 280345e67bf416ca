// Test helper: a request host that only records what its host manager asks of it and reports back
// when the test says so. Safe to use from any thread; the reports call the manager on the calling
// thread, so a test makes them where the manager lives. For test programs only.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/http/IHttpRequest.h"
#include "comm/http/IHttpsManagedHost.h"
#include "comm/http/IHttpsManagedHostListener.h"
#include "sockets/jinet/connect/IHttpsSocketProvider.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class FakeHttpsManagedHost : public IHttpsManagedHost,
                             public std::enable_shared_from_this<FakeHttpsManagedHost> {
public:
    FakeHttpsManagedHost(sockets::jscheduler::IScheduler* scheduler,
                         std::weak_ptr<IHttpsManagedHostListener> listener, bool connectFailsAtOnce)
        : scheduler_(scheduler), listener_(std::move(listener)), connectFailsAtOnce_(connectFailsAtOnce) {}

    // Recorded as "connect"; with connectFailsAtOnce the failure is reported inside the call.
    void connect(const sockets::jinet::IHttpsSocketProviderPtr& provider) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.emplace_back("connect");
            provider_ = provider;
        }
        if (connectFailsAtOnce_) {
            reportConnectFailed();
        }
    }
    void cancelConnect() override { record("cancelConnect"); }
    // Recorded as "assign"; the request becomes current.
    void assignRequest(const IHttpRequestPtr& request) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.emplace_back("assign");
        request_ = request;
    }
    IHttpRequestPtr getRequest() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }
    // Recorded as "abort"; aborts the current request, as a host that is not closed does.
    void abortRequest() override {
        const IHttpRequestPtr request = getRequest();
        record("abort");
        if (request != nullptr) {
            // A request that runs hands back no task.
            QDTaskPtr failure;
            request->abort(failure);
        }
    }
    // Recorded as "startIdle"; after failWatches the host reports its connection closed inside the
    // call, as a host that cannot watch it does.
    void startIdle() override {
        record("startIdle");
        if (watchFails_) {
            reportIdleClosed();
        }
    }
    void stopIdle() override { record("stopIdle"); }
    // Not recorded; true after hearWhileIdle.
    bool heardWhileIdle() override { return heard_; }
    // Recorded as "close"; the current request is let go.
    void close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.emplace_back("close");
        request_.reset();
    }

    // The reports of a request host to its manager. Those that end a request let it go first.
    void reportConnected() { report(&IHttpsManagedHostListener::onHostConnected); }
    void reportConnectFailed() { report(&IHttpsManagedHostListener::onHostConnectFailed); }
    void reportClosing() { endRequestAndReport(&IHttpsManagedHostListener::onHostClosing); }
    void reportRequestAborted() { endRequestAndReport(&IHttpsManagedHostListener::onRequestAborted); }
    void reportIdleClosed() { report(&IHttpsManagedHostListener::onHostIdleClosed); }
    void reportRequestDone() { endRequestAndReport(&IHttpsManagedHostListener::onRequestDone); }

    // From now on startIdle reports the connection closed.
    void failWatches() { watchFails_ = true; }
    // From now on the idle connection holds something the server sent.
    void hearWhileIdle() { heard_ = true; }

    // Every call of the manager so far, in order.
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    sockets::jinet::IHttpsSocketProviderPtr connectProvider() {
        std::lock_guard<std::mutex> lock(mutex_);
        return provider_;
    }
    sockets::jscheduler::IScheduler* scheduler() const { return scheduler_; }

private:
    using Report = void (IHttpsManagedHostListener::*)(const IHttpsManagedHostPtr&);

    void record(const char* call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.emplace_back(call);
    }
    void report(Report what) {
        if (const auto manager = listener_.lock()) {
            ((*manager).*what)(shared_from_this());
        }
    }
    void endRequestAndReport(Report what) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            request_.reset();
        }
        report(what);
    }

    sockets::jscheduler::IScheduler* const scheduler_;  // not owned; the one the host was made for
    const std::weak_ptr<IHttpsManagedHostListener> listener_;
    const bool connectFailsAtOnce_;
    std::atomic<bool> watchFails_{false};
    std::atomic<bool> heard_{false};
    std::mutex mutex_;  // guards the three below
    std::vector<std::string> calls_;
    sockets::jinet::IHttpsSocketProviderPtr provider_;  // as given to connect
    IHttpRequestPtr request_;                           // current; empty when none
};

using FakeHttpsManagedHostPtr = std::shared_ptr<FakeHttpsManagedHost>;

}  // namespace comm::http
