// Test helper: a connect callback that writes down every outcome it hears as a line ("connected
// <address> <cookie>", "failed <address> <code> <wait> <first line of the text>") and keeps the
// sockets it was handed, so a test can wait for a number of outcomes. Safe from any thread; for test
// programs only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "comm/io/ffo/IFFOConnectCallback.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo::testing {

class RecordingConnectCallback : public IFFOConnectCallback {
public:
    QDResult onConnected(const CFFOConnector::ConnectRequest& /*request*/, const QDString& address,
                         int32_t cookie, const sockets::jscheduler::JSocketPtr& socket) override {
        std::lock_guard<std::mutex> guard(mutex_);
        sockets_.push_back(socket);
        return note("connected " + std::string(address.c_str()) + " " + std::to_string(cookie));
    }
    QDResult onConnectFailed(const CFFOConnector::ConnectRequest& /*request*/, const QDString& address,
                             const QDResult& failure, int32_t wait) override {
        const std::string text = failure.getText();
        std::lock_guard<std::mutex> guard(mutex_);
        return note("failed " + std::string(address.c_str()) + " " + std::to_string(failure.getCode()) + " " +
                    std::to_string(wait) + " " +
                    text.substr(0, std::min(text.find(" at "), text.find('\n'))));
    }

    // Blocks until at least count outcomes were heard and answers all of them; a failed assertion
    // when they do not come within a minute, which is only a safety net.
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool heard =
            changed_.wait_for(lock, std::chrono::minutes(1), [&] { return lines_.size() >= count; });
        EXPECT_TRUE(heard) << "heard " << lines_.size() << " of " << count;
        return lines_;
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }
    // The sockets of the accepted handshakes, in order.
    std::vector<sockets::jscheduler::JSocketPtr> sockets() {
        std::lock_guard<std::mutex> guard(mutex_);
        return sockets_;
    }

private:
    // With mutex_ held.
    QDResult note(const std::string& line) {
        lines_.push_back(line);
        changed_.notify_all();
        return QDError::eNoError;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<sockets::jscheduler::JSocketPtr> sockets_;
};

}  // namespace comm::io::ffo::testing
