// Test helper: records what an HTTP exchange provider's client hears: "head <status> <reason>",
// "data", "completed", "failed <code>", "timed out", and keeps the last failure whole. For test programs
// only; one thread.
#pragma once

#include <string>
#include <vector>

#include "sockets/jinet/connect/IHttpExchangeProviderListener.h"

namespace sockets::jinet::testing {

class JRecordingExchangeListener : public IHttpExchangeProviderListener {
public:
    void handleResponseHead(uint32_t status, const QDString& reason,
                            const jhttp::JHttpHeaderList& /*headers*/) override {
        events.push_back("head " + std::to_string(status) + " " + reason.c_str());
    }
    void handleBodyDataAvailable() override { events.push_back("data"); }
    void handleExchangeCompleted() override { events.push_back("completed"); }
    void handleExchangeFailed(const QDResult& failure) override {
        events.push_back("failed " + std::to_string(failure.getCode()));
        this->failure = failure;
    }
    void handleExchangeTimedOut() override { events.push_back("timed out"); }

    std::vector<std::string> events;
    QDResult failure;  // the last one heard
};

}  // namespace sockets::jinet::testing
