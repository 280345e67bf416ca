// Test helpers: a caller's listener of all three request kinds that writes down every event it hears
// as a line ("answer 200 <body>", "downloaded 200", "refused 302 <body>", "headers 200",
// "chunk <bytes>", "done", "failure <code> <first line before its location>") with the thread it heard
// it on, and lets a test wait for a number of lines; and a redirect listener that writes down what it is
// asked and answers a set code. Safe from any thread. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {

class RecordingClientListener : public http::IHttpExchangeListener,
                                public http::IHttpFileDownloadListener,
                                public http::IHttpPushStreamDownloadListener {
public:
    QDResult onExchangeSuccess(const http::HttpResponse& response, const QDMemBlock& body) override {
        return note("answer " + std::to_string(response.statusCode) + " " + bytesOf(body));
    }
    QDResult onDownloadSuccess(const http::HttpResponse& response) override {
        return note("downloaded " + std::to_string(response.statusCode));
    }
    QDResult onDownloadRefused(const http::HttpResponse& response, const QDMemBlock& body) override {
        return note("refused " + std::to_string(response.statusCode) + " " + bytesOf(body));
    }
    QDResult onResponseHeaders(const http::HttpResponse& response) override {
        return note("headers " + std::to_string(response.statusCode));
    }
    QDResult onBodyChunk(const QDMemBlock& chunk) override { return note("chunk " + bytesOf(chunk)); }
    QDResult onDownloadSuccess() override { return note("done"); }
    QDResult handleFailure(const QDResult& failure) override { return note(failureLine(failure)); }

    // "failure <code> <first line of the text, up to " at ">": a failure as a line.
    static std::string failureLine(const QDResult& failure) {
        const std::string text = failure.getText();
        return "failure " + std::to_string(failure.getCode()) + " " +
               text.substr(0, std::min(text.find(" at "), text.find('\n')));
    }

    // Blocks until at least count lines were heard and answers all of them; a failed assertion when
    // they do not come within a minute, which is only a safety net.
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return heard_.size() >= count; })) {
            ADD_FAILURE() << "heard " << heard_.size() << " of " << count << " lines";
        }
        return heard_;
    }
    std::vector<std::string> heard() {
        std::lock_guard<std::mutex> guard(mutex_);
        return heard_;
    }
    // The thread that heard each line, in the same order.
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> guard(mutex_);
        return threads_;
    }

private:
    static std::string bytesOf(const QDMemBlock& block) {
        return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
    }
    QDResult note(std::string line) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            heard_.push_back(std::move(line));
            threads_.push_back(std::this_thread::get_id());
            // Under the lock: a waiter that sees this may destroy the helper at once.
            arrived_.notify_all();
        }
        return QDError::eNoError;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> heard_;        // in the order heard
    std::vector<std::thread::id> threads_;  // of each line of heard_
};

class RecordingRedirectListener : public IHttpClientRedirectListener {
public:
    explicit RecordingRedirectListener(QDResultCode answer) : answer_(answer) {}

    QDResult shouldFollowRedirect(uint32_t status, const QDString& location) override {
        std::lock_guard<std::mutex> guard(mutex_);
        asked_.push_back(std::to_string(status) + " " + location.c_str());
        return answer_;
    }
    // "<status> <location>" of every question, in order.
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> guard(mutex_);
        return asked_;
    }

private:
    const QDResultCode answer_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

}  // namespace comm::httpclient
