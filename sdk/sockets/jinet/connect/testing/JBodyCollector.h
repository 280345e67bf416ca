// Test helper: a body listener of the plain-HTTP proxy stage that notes the status and reads the
// whole body as it arrives. For test programs only; one thread.
#pragma once

#include <cstdint>
#include <string>

#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jinet::testing {

class JBodyCollector : public jhttp::IHttpBodyListener {
public:
    void handleResponseHeaders(const jhttp::JHttpResponse& response,
                               jhttp::IHttpBodyReader* reader) override {
        status = response.getStatusCode();
        reader_ = reader;
    }
    void handleBodyDataAvailable() override {
        for (;;) {
            uint8_t buffer[256];
            uint64_t got = 0;
            const QDResult read = reader_->readBody(buffer, sizeof buffer, &got);
            body.append(reinterpret_cast<const char*>(buffer), got);
            if (read._isQDResultError() || got < sizeof buffer) {
                return;
            }
        }
    }

    uint32_t status = 0;  // of the last head; 0 before one
    std::string body;     // every byte read

private:
    jhttp::IHttpBodyReader* reader_ = nullptr;  // of the last head
};

}  // namespace sockets::jinet::testing
