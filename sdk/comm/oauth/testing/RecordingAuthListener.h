// Test helper: one listener for the three kinds of request that writes each event as a line into an
// event log: "answer <status> <body>" for an exchange's answer, a refused download and a finished
// file download (no body), "headers <status>", "chunk" and "done" for a push stream (whose pieces it joins),
// and "failure <code> <first line of the text, before its location>". Outcomes (every line but headers and
// chunks) are counted, so a test can wait for them. Any thread. For test programs only.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/oauth/testing/FakeAuthorizationFlows.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth::testing {

class RecordingAuthListener : public IHttpExchangeListener,
                              public IHttpFileDownloadListener,
                              public IHttpPushStreamDownloadListener {
public:
    // How long waitForOutcomes waits at most: only a broken run comes near it.
    static constexpr std::chrono::seconds kPatience{60};

    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override {
        return outcome("answer " + std::to_string(response.statusCode) + " " + text(body));
    }
    QDResult onDownloadSuccess(const HttpResponse& response) override {
        return outcome("answer " + std::to_string(response.statusCode));
    }
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override {
        return outcome("answer " + std::to_string(response.statusCode) + " " + text(body));
    }
    QDResult onResponseHeaders(const HttpResponse& response) override {
        log.add("headers " + std::to_string(response.statusCode));
        return QDError::eNoError;
    }
    QDResult onBodyChunk(const QDMemBlock& chunk) override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _body += text(chunk);
        }
        log.add("chunk");
        return QDError::eNoError;
    }
    QDResult onDownloadSuccess() override { return outcome("done"); }
    QDResult handleFailure(const QDResult& failure) override {
        const std::string whole = failure.getText();
        {
            std::lock_guard<std::mutex> lock(_lock);
            _failure = failure;
        }
        return outcome("failure " + std::to_string(failure.getCode()) + " " +
                       whole.substr(0, std::min(whole.find(" at "), whole.find('\n'))));
    }

    // Whether count outcomes were heard within kPatience.
    bool waitForOutcomes(size_t count) {
        std::unique_lock<std::mutex> lock(_lock);
        return _changed.wait_for(lock, kPatience, [&] { return _outcomes >= count; });
    }
    size_t outcomes() {
        std::lock_guard<std::mutex> lock(_lock);
        return _outcomes;
    }
    // The pieces of a push stream's body, joined.
    std::string body() {
        std::lock_guard<std::mutex> lock(_lock);
        return _body;
    }
    // The last failure heard, whole; 2000 before any.
    QDResult failure() {
        std::lock_guard<std::mutex> lock(_lock);
        return _failure;
    }

    EventLog log;

private:
    static std::string text(const QDMemBlock& block) {
        return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
    }
    QDResult outcome(std::string line) {
        log.add(std::move(line));
        {
            std::lock_guard<std::mutex> lock(_lock);
            ++_outcomes;
            // Under the lock: a waiter that sees this may destroy the helper at once.
            _changed.notify_all();
        }
        return QDError::eNoError;
    }

    std::mutex _lock;
    std::condition_variable _changed;
    size_t _outcomes = 0;
    std::string _body;  // the pieces heard, joined
    QDResult _failure = QDError::eNoError;
};

}  // namespace comm::http::auth::testing
