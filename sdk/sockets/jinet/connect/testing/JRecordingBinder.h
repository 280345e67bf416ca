// Test helper: a client transaction binder that records what its base hands on, as "bind <ms>" and
// "fail <code> <text>" (the text without the place the failure was made at). For test programs
// only; the scheduler thread of the binder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/JClientTransactionBinder.h"

namespace sockets::jinet::testing {

class JRecordingBinder : public JClientTransactionBinder {
public:
    void setLogging(bool /*on*/) override {}
    void setLogPrefix(const char* /*prefix*/) override {}
    void setConfig(JInetConfig* /*config*/) override {}
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& /*provider*/) override {}

    std::vector<std::string> events;
    JConnectionSpecPtr spec;  // the last one bound

private:
    void bindSpec(const JConnectionSpecPtr& bound, jscheduler::IScheduler* /*scheduler*/,
                  uint32_t remainingMs) override {
        spec = bound;
        events.push_back("bind " + std::to_string(remainingMs));
    }
    void fail(const QDResult& failure) override {
        const std::string text = failure.getText();
        events.push_back("fail " + std::to_string(failure.getCode()) + " " +
                         text.substr(0, text.find(" at ")));
    }
};

}  // namespace sockets::jinet::testing
