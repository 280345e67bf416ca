// Test helper: records what an HTTP fail-over coordinator tells its owner ("head <status>",
// "completed", "failed <code> <index>", "timed out"), keeping the last failure whole and pulling the
// body as it comes. For test programs only; the coordinator's scheduler thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jinet/connect/IHttpCifoCoordListener.h"

namespace sockets::jinet::testing {

class JRecordingHttpCifoListener : public IHttpCifoCoordListener {
public:
    void handleHttpCifoCompleted() override { events.push_back("completed"); }
    void handleHttpCifoResponseHeaders(const jhttp::JHttpResponse& response,
                                       jhttp::IHttpBodyReader* reader) override {
        events.push_back("head " + std::to_string(response.getStatusCode()));
        reader_ = reader;
        pull();
    }
    void handleHttpCifoBodyDataAvailable() override { pull(); }
    void handleHttpCifoFailed(const QDResult& result, int32_t index) override {
        events.push_back("failed " + std::to_string(result.getCode()) + " " + std::to_string(index));
        failure = result;
    }
    void handleHttpCifoTimedOut() override { events.push_back("timed out"); }

    // Whether a report that ends the exchange (completed, failed, timed out) has come.
    bool ended() const {
        for (const std::string& event : events) {
            if (event == "completed" || event == "timed out" || event.rfind("failed", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> events;
    std::string body;  // every byte read
    QDResult failure;  // the last one heard

private:
    void pull() {
        uint8_t buffer[256];
        uint64_t got = 0;
        while (reader_->readBody(buffer, sizeof(buffer), &got).getCode() == QDError::eNoError && got > 0) {
            body.append(reinterpret_cast<const char*>(buffer), got);
        }
    }

    jhttp::IHttpBodyReader* reader_ = nullptr;  // of the last head
};

}  // namespace sockets::jinet::testing
