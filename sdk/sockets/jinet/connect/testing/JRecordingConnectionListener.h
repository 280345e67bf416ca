// Test helper: records what a connect coordinator reports, to its listener and to its advisory
// listener, with the time on a clock. For test programs only; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/IConnectAdvisoryListener.h"
#include "sockets/jinet/connect/ISocketConnectionListener.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace sockets::jinet::testing {

// One report: "connected", "failed" (listener) or "advised connected", "advised failed".
struct JConnectReport {
    std::string what;
    QDResultCode code = 0;  // failures only
    int32_t index = 0;
    uint64_t atMs = 0;
    bool operator==(const JConnectReport& other) const {
        return what == other.what && code == other.code && index == other.index && atMs == other.atMs;
    }
};

inline std::ostream& operator<<(std::ostream& out, const JConnectReport& report) {
    return out << report.what << " code=" << report.code << " index=" << report.index
               << " at=" << report.atMs;
}

class JRecordingConnectionListener : public ISocketConnectionListener, public IConnectAdvisoryListener {
public:
    explicit JRecordingConnectionListener(jscheduler::ISchedulerClockPtr clock)
        : clock_(std::move(clock)), originMs_(clock_->getMilliseconds()) {}

    void handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) override {
        socket_ = socket;
        record("connected", 0, index);
    }
    void handleConnectionFailed(QDResultCode code, int32_t index) override { record("failed", code, index); }
    void handleConnectSucceeded(uint32_t index, const jscheduler::JSocketPtr& /*socket*/) override {
        record("advised connected", 0, static_cast<int32_t>(index));
    }
    void handleConnectFailed() override { record("advised failed", 0, -1); }

    const std::vector<JConnectReport>& reports() const { return reports_; }
    // Reports to the listener proper (not the advisory ones).
    size_t outcomes() const {
        size_t count = 0;
        for (const JConnectReport& report : reports_) {
            count += report.what.rfind("advised", 0) == 0 ? 0 : 1;
        }
        return count;
    }
    const jscheduler::JSocketPtr& socket() const { return socket_; }

private:
    void record(const char* what, QDResultCode code, int32_t index) {
        reports_.push_back({what, code, index, clock_->getMilliseconds() - originMs_});
    }
    const jscheduler::ISchedulerClockPtr clock_;
    const uint64_t originMs_;
    std::vector<JConnectReport> reports_;
    jscheduler::JSocketPtr socket_;
};

}  // namespace sockets::jinet::testing
