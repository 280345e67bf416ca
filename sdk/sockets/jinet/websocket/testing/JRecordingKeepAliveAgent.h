// Test helper: a keep-alive agent that writes down the pings and pongs it hears (their payloads as
// text) and counts the pings it is asked to send. For tests and fuzz targets only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"

namespace sockets::jinet::testing {

class JRecordingKeepAliveAgent : public IWebSocketKeepAliveAgent {
public:
    void onPing(const uint8_t* data, uint64_t length) override { _pings.push_back(text(data, length)); }
    void onPong(const uint8_t* data, uint64_t length) override { _pongs.push_back(text(data, length)); }
    QDResult sendPing() override {
        ++_pingsSent;
        return QDError::eNoError;
    }

    const std::vector<std::string>& pings() const { return _pings; }
    const std::vector<std::string>& pongs() const { return _pongs; }
    int pingsSent() const { return _pingsSent; }

private:
    static std::string text(const uint8_t* data, uint64_t length) {
        return length == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
    }

    std::vector<std::string> _pings;  // payloads heard, in order
    std::vector<std::string> _pongs;
    int _pingsSent = 0;
};

}  // namespace sockets::jinet::testing
