// Hands the outcome of one session exchange at a time from the Notify worker to a benchmark's
// thread, and says whether it was a 200 with the expected body. Header-only: it needs the session
// layer's headers, which only the HTTP benchmarks link.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchangeListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace qdbench {

class ExchangeOutcomeWaiter : public comm::http::IHttpExchangeListener {
public:
    QDResult onExchangeSuccess(const comm::http::HttpResponse& response, const QDMemBlock& body) override {
        settle(response.statusCode, body.getSize(), "");
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        settle(0, 0, failure.getText());
        return QDError::eNoError;
    }

    // Waits for the outcome of the exchange under way: empty for a 200 with expected body bytes,
    // otherwise why not.
    std::string wait(uint64_t expected) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!settled_.wait_for(lock, kPatience, [this] { return done_; })) {
            return "no outcome in time";
        }
        done_ = false;
        if (!failure_.empty()) {
            return failure_;
        }
        if (status_ != kOk) {
            return "status " + std::to_string(status_);
        }
        if (size_ != expected) {
            return std::to_string(size_) + " of " + std::to_string(expected) + " body bytes";
        }
        return "";
    }

private:
    static constexpr int32_t kOk = 200;
    // Beyond the exchange's own time-outs: only a broken run comes near it.
    static constexpr std::chrono::seconds kPatience{120};

    void settle(int32_t status, uint64_t size, std::string failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        size_ = size;
        failure_ = std::move(failure);
        done_ = true;
        settled_.notify_one();
    }

    std::mutex mutex_;  // guards the members below
    std::condition_variable settled_;
    bool done_ = false;    // an outcome waits to be taken
    int32_t status_ = 0;   // the response's status; 0 for a failure
    uint64_t size_ = 0;    // body bytes
    std::string failure_;  // the failure's text; empty for a response
};

}  // namespace qdbench
