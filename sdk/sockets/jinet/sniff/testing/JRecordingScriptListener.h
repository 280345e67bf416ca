// Test helper: a script-processor listener that keeps what it hears as texts a table can compare:
// "started", "completed" and "<kind> <host>:<port> <delta>". For test programs only.
#pragma once

#include <string>
#include <vector>

#include "sockets/jinet/sniff/IScriptProcessorListener.h"

namespace sockets::jinet::testing {

class JRecordingScriptListener : public IScriptProcessorListener {
public:
    void handleScriptStarted() override { events.push_back("started"); }
    void handleScriptCompleted() override {
        events.push_back("completed");
        ++completions;
    }
    void handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) override {
        events.push_back(std::to_string(proxy.kind) + " " + proxy.host.c_str() + ":" +
                         std::to_string(proxy.port) + " " + std::to_string(delta));
    }

    std::vector<std::string> events;
    int completions = 0;
};

}  // namespace sockets::jinet::testing
