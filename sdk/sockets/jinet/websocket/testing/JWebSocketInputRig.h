// Test helper: an input driver of either mode over a JFakeLowerFilter, with a recording keep-alive
// agent and shutdown handler, and reads whose outcome comes back as plain values. For tests and fuzz
// targets only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputDriver.h"
#include "sockets/jinet/websocket/JWebSocketInputMessageDriver.h"
#include "sockets/jinet/websocket/JWebSocketInputStreamDriver.h"
#include "sockets/jinet/websocket/testing/JRecordingKeepAliveAgent.h"
#include "sockets/jinet/websocket/testing/JRecordingShutdownHandler.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"

namespace sockets::jinet::testing {

struct JWebSocketRead {
    QDResultCode code = 0;
    std::string text;    // the result's text
    uint64_t count = 0;  // as the driver set it
    std::string bytes;   // the first min(count, size) bytes of the buffer
};

class JWebSocketInputRig {
public:
    // message: message mode, else stream mode. created() tells whether the driver was made.
    JWebSocketInputRig(bool message, bool binary) {
        _created = message ? JWebSocketInputMessageDriver::create(binary, agent, shutdownHandler, driver)
                           : JWebSocketInputStreamDriver::create(binary, agent, shutdownHandler, driver);
        if (driver != nullptr) {
            driver->setNext(lower);
        }
    }

    const QDResult& created() const { return _created; }

    // One read with a buffer of exactly size bytes.
    JWebSocketRead read(uint64_t size) {
        std::vector<uint8_t> buffer(size);
        JWebSocketRead outcome;
        outcome.count = 0xDEAD;
        const QDResult result = driver->read(buffer.data(), size, &outcome.count);
        outcome.code = result.getCode();
        outcome.text = result.getText();
        const uint64_t shown = outcome.count < size ? outcome.count : size;
        outcome.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(shown));
        return outcome;
    }

    std::shared_ptr<jscheduler::JFakeLowerFilter> lower = std::make_shared<jscheduler::JFakeLowerFilter>();
    std::shared_ptr<JRecordingKeepAliveAgent> agent = std::make_shared<JRecordingKeepAliveAgent>();
    std::shared_ptr<JRecordingShutdownHandler> shutdownHandler =
        std::make_shared<JRecordingShutdownHandler>();
    IWebSocketInputDriverPtr driver;

private:
    QDResult _created;
};

}  // namespace sockets::jinet::testing
