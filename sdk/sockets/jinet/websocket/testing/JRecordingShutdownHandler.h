// Test helper: a shutdown handler that writes down what it is asked to do: closes, shutdowns (by
// direction) and close frames (by status code). For tests and fuzz targets only.
#pragma once

#include <cstdint>
#include <vector>

#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"

namespace sockets::jinet::testing {

class JRecordingShutdownHandler : public IWebSocketShutdownHandler {
public:
    void close() override { ++_closes; }
    void shutdown(int how) override { _shutdowns.push_back(how); }
    void closeWithStatus(uint16_t statusCode) override { _closeStatuses.push_back(statusCode); }

    int closes() const { return _closes; }
    const std::vector<int>& shutdowns() const { return _shutdowns; }
    const std::vector<uint16_t>& closeStatuses() const { return _closeStatuses; }

private:
    int _closes = 0;
    std::vector<int> _shutdowns;
    std::vector<uint16_t> _closeStatuses;
};

}  // namespace sockets::jinet::testing
