// Makes a PAC processor (JPacProcessor) for each proxy script, set up from the configuration. The
// helper program is the one beside the library unless a test names another. Points at the
// configuration, which owns this creator.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sockets/jinet/sniff/IScriptProcessorCreator.h"

namespace sockets::jinet {

class JInetConfig;

class JPacProcessorCreator : public IScriptProcessorCreator {
public:
    explicit JPacProcessorCreator(JInetConfig* config) : config_(config) {}

    // A new processor; empty (the failure logged) when it cannot be made.
    std::shared_ptr<JScriptProcessorBase> createProcessor() override;

    // For tests: the helper program and its lifetime given to every processor made afterwards.
    void setHelperPath(const std::string& path) { helperPath_ = path; }
    void setKillAfter(std::chrono::milliseconds killAfter) { killAfter_ = killAfter; }

private:
    JInetConfig* const config_;                   // not owned; owns this creator
    std::string helperPath_;                      // empty: the processor's default
    std::chrono::milliseconds killAfter_{10000};  // the helper's lifetime at most
};

}  // namespace sockets::jinet
