// Test helper: host handlers of simple and stream requests that write down every callback as a line
// ("response 404 Not Found [body]", "chunk ...", "failure 2024 <reason>") with copies of what they were
// given, and let a test wait for a number of callbacks. Any thread delivers; any thread reads.
// Header-only: for test programs, never for the library.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>
#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/types/RefPtr.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace endpoint::http::testing {

class CallbackLog {
public:
    // Notifies under the lock: a waiter that sees its count may destroy the log at once, so the
    // notification must be over before the waiter can get the lock back.
    void add(std::string line) {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // Whether count callbacks came; waits for them up to a safety bound.
    bool waitFor(size_t count) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(60), [&] { return lines_.size() >= count; });
    }
    // Whether a callback line beginning with one of prefixes came; waits for it up to a safety bound.
    bool waitForLineStarting(const std::vector<std::string>& prefixes) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(60), [&] {
            for (const std::string& line : lines_) {
                for (const std::string& prefix : prefixes) {
                    if (line.compare(0, prefix.size(), prefix) == 0) {
                        return true;
                    }
                }
            }
            return false;
        });
    }

    static std::string describe(vantor::http::IHttpResponse* response) {
        return std::to_string(response->code()) + " " + response->responseStatusLine();
    }
    static std::string bytes(const void* data, size_t size) {
        return size == 0 ? std::string() : std::string(static_cast<const char*>(data), size);
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;  // guarded by lock_
};

class RecordingSimpleHandler : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override {
        kept.reset(response);
        log.add("response " + CallbackLog::describe(response) + " [" + CallbackLog::bytes(body, size) + "]");
    }
    void onFailure(vantor::types::IResult* result) override {
        log.add("failure " + std::to_string(result->code()) + " " + result->reason());
    }

    CallbackLog log;
    vantor::types::RefPtr<vantor::http::IHttpResponse> kept;  // the last response, retained
};

class RecordingStreamHandler : public vantor::http::IHttpStreamResponseHandler {
public:
    void onResponseHeadersReceived(vantor::http::IHttpResponse* response) override {
        log.add("headers " + CallbackLog::describe(response));
    }
    void onResponseBodyDataChunkReceived(const void* data, size_t size) override {
        log.add("chunk " + CallbackLog::bytes(data, size));
    }
    void onResponseReceived(vantor::http::IHttpResponse* response) override {
        log.add("response " + CallbackLog::describe(response));
    }
    void onNoDataResponseReceived(vantor::http::IHttpResponse* response, const void* body,
                                  size_t size) override {
        log.add("no data " + CallbackLog::describe(response) + " [" + CallbackLog::bytes(body, size) + "]");
    }
    void onFailure(vantor::types::IResult* result) override {
        log.add("failure " + std::to_string(result->code()) + " " + result->reason());
    }

    CallbackLog log;
};

}  // namespace endpoint::http::testing
