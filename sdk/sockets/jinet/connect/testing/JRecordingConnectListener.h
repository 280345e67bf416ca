// Test helper: records what a socket provider's client hears ("connected <index>", "failed
// <code>") and keeps the last socket. For test programs only; one thread.
#pragma once

#include <string>
#include <vector>

#include "sockets/jinet/connect/ISocketConnectListener.h"

namespace sockets::jinet::testing {

class JRecordingConnectListener : public ISocketConnectListener {
public:
    void handleConnected(const jscheduler::JSocketPtr& connected, uint32_t index) override {
        socket = connected;
        events.push_back("connected " + std::to_string(index));
    }
    void handleConnectFailed(QDResultCode code) override {
        events.push_back("failed " + std::to_string(code));
    }

    std::vector<std::string> events;
    jscheduler::JSocketPtr socket;
};

}  // namespace sockets::jinet::testing
