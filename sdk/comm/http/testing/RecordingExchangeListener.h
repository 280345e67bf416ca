// Test helper: an exchange listener that records each outcome as a line ("success 200", "failure
// 2035 <text without its location>") with the body and the response, safe from any thread, and lets a test
// wait for outcomes. Listeners that share a call gauge note whether any two of their calls ever overlapped.
// For test programs only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchangeListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class RecordingExchangeListener : public IHttpExchangeListener {
public:
    // The calls of a group of listeners now running, and whether two ever ran at once.
    struct CallGauge {
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
    };

    // How long waitFor waits at most: only a broken run comes near it.
    static constexpr std::chrono::seconds kPatience{60};

    explicit RecordingExchangeListener(std::shared_ptr<CallGauge> gauge = std::make_shared<CallGauge>())
        : gauge_(std::move(gauge)) {}

    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override {
        record("success " + std::to_string(response.statusCode),
               std::string(reinterpret_cast<const char*>(body.getData()), body.getSize()), response);
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        const std::string text = failure.getText();
        record("failure " + std::to_string(failure.getCode()) + " " + text.substr(0, text.find(" at ")), "",
               HttpResponse());
        return QDError::eNoError;
    }

    // Whether count outcomes were heard within kPatience.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return heardChanged_.wait_for(lock, kPatience, [&] { return heard_.size() >= count; });
    }
    std::vector<std::string> heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    std::vector<std::string> bodies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    // The responses heard (an empty one for a failure), in order.
    std::vector<HttpResponse> responses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return responses_;
    }
    // The threads the outcomes were heard on, in order.
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    const std::shared_ptr<CallGauge>& gauge() const { return gauge_; }

private:
    void record(std::string line, std::string body, const HttpResponse& response) {
        if (++gauge_->running > 1) {
            gauge_->overlapped = true;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back(std::move(line));
        bodies_.push_back(std::move(body));
        responses_.push_back(response);
        threads_.push_back(std::this_thread::get_id());
        --gauge_->running;
        // Under the lock: a waiter that sees this may destroy the helper at once.
        heardChanged_.notify_all();
    }

    const std::shared_ptr<CallGauge> gauge_;  // never empty; shared with the group
    std::mutex mutex_;                        // guards the four lists
    std::condition_variable heardChanged_;
    std::vector<std::string> heard_;
    std::vector<std::string> bodies_;
    std::vector<HttpResponse> responses_;
    std::vector<std::thread::id> threads_;
};

}  // namespace comm::http
