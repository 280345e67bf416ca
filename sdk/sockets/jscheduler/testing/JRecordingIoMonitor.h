// Test helper: an I/O monitor that writes down what it is told, one short line per call
// ("created", "connecting 127.0.0.1:80", "connected", "closing", "written 5: hello", "read 5: hello",
// "write error 32", "read error 104"). For test programs only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sockets/jscheduler/ISocketIoMonitor.h"
#include "sockets/jscheduler/JSocketAddress.h"

namespace sockets::jscheduler {

class JRecordingIoMonitor : public ISocketIoMonitor {
public:
    void handleSocketCreated() override { events.emplace_back("created"); }
    void handleConnecting(const JSocketAddress& address) override {
        events.push_back(std::string("connecting ") + address.toString().c_str());
    }
    void handleConnected() override { events.emplace_back("connected"); }
    void handleClosing() override { events.emplace_back("closing"); }
    void handleDataWritten(const uint8_t* data, uint64_t length) override { record("written", data, length); }
    void handleDataRead(const uint8_t* data, uint64_t length) override { record("read", data, length); }
    void handleWriteError(int error, const QDString& text) override {
        events.push_back("write error " + std::to_string(error));
        lastErrorText = text.c_str();
    }
    void handleReadError(int error, const QDString& text) override {
        events.push_back("read error " + std::to_string(error));
        lastErrorText = text.c_str();
    }

    std::vector<std::string> events;
    std::string lastErrorText;

private:
    void record(const char* what, const uint8_t* data, uint64_t length) {
        events.push_back(std::string(what) + " " + std::to_string(length) + ": " +
                         std::string(reinterpret_cast<const char*>(data), length));
    }
};

}  // namespace sockets::jscheduler
