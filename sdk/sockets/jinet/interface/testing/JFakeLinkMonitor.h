// Test helpers for the link monitor: a platform part that a test drives by hand (its answer to
// isLinkConnected and the three notifications), and a listener that records what it hears as
// "established <kind>", "lost", "route <kind>". For test programs only.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jinet/interface/JLinkConnectMonitorBase.h"

namespace sockets::jinet::testing {

class JFakeLinkMonitor : public JLinkConnectMonitorBase {
public:
    bool isLinkConnected(uint32_t /*reserved*/) override { return connected.load(); }

    using JLinkConnectMonitorBase::notifyConnectionEstablished;
    using JLinkConnectMonitorBase::notifyConnectionLost;
    using JLinkConnectMonitorBase::notifyDefaultRouteChanged;

    std::atomic<bool> connected{false};
};

class JRecordingLinkListener : public IJInetLinkConnectListener {
public:
    void linkConnectionEstablished(uint32_t kind) override { add("established " + std::to_string(kind)); }
    void linkConnectionLost() override { add("lost"); }
    void defaultRouteChanged(uint32_t kind) override { add("route " + std::to_string(kind)); }

    std::vector<std::string> heard() {
        std::lock_guard<std::mutex> guard(mutex_);
        return heard_;
    }

private:
    void add(std::string event) {
        std::lock_guard<std::mutex> guard(mutex_);
        heard_.push_back(std::move(event));
    }

    std::mutex mutex_;
    std::vector<std::string> heard_;
};

}  // namespace sockets::jinet::testing
