// Test helper: a frame handler that writes down every call as one line of text ("data fin
// 'abc'", "close 1000 2014 <text>", "violation 1003 2017 <first line>", "error 2025 <first line>"), so
// that a test compares the calls a parser made with a list. For tests and fuzz targets only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputFrameHandler.h"

namespace sockets::jinet::testing {

class JRecordingFrameHandler : public IWebSocketInputFrameHandler {
public:
    // Payloads longer than this are written as their length ("<1048576 bytes>").
    static constexpr uint64_t kLongestPayloadShown = 32;

    void onDataFrame(JWebSocketPayload data, bool final) override {
        record(std::string("data") + (final ? " fin " : " ") + payload(data.data, data.length));
    }
    void onContinuationFrame(JWebSocketPayload data, bool final) override {
        record(std::string("continuation") + (final ? " fin " : " ") + payload(data.data, data.length));
    }
    void onPingFrame(const uint8_t* data, uint64_t length) override {
        record("ping " + payload(data, length));
    }
    void onPongFrame(const uint8_t* data, uint64_t length) override {
        record("pong " + payload(data, length));
    }
    void onCloseFrame(uint16_t statusCode, const QDResult& reason) override {
        record("close " + std::to_string(statusCode) + " " + std::to_string(reason.getCode()) + " " +
               reason.getText());
    }
    void onProtocolViolation(uint16_t closeCode, const QDResult& error) override {
        record("violation " + std::to_string(closeCode) + " " + std::to_string(error.getCode()) + " " +
               firstLine(error));
        ++_fatalReports;
    }
    void onError(const QDResult& error) override {
        record("error " + std::to_string(error.getCode()) + " " + firstLine(error));
        ++_fatalReports;
    }

    const std::vector<std::string>& calls() const { return _calls; }
    // Reports of onProtocolViolation and onError.
    int fatalReports() const { return _fatalReports; }
    // Calls of any kind after the first fatal report.
    int callsAfterFatal() const { return _callsAfterFatal; }

private:
    static std::string payload(const uint8_t* data, uint64_t length) {
        if (length == 0) {
            return "''";
        }
        if (length > kLongestPayloadShown) {
            return "<" + std::to_string(length) + " bytes>";
        }
        return "'" + std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)) + "'";
    }
    static std::string firstLine(const QDResult& result) {
        const std::string text = result.getText();
        return text.substr(0, text.find("\n\t"));
    }
    void record(std::string call) {
        if (_fatalReports > 0) {
            ++_callsAfterFatal;
        }
        _calls.push_back(std::move(call));
    }

    std::vector<std::string> _calls;
    int _fatalReports = 0;
    int _callsAfterFatal = 0;
};

}  // namespace sockets::jinet::testing
