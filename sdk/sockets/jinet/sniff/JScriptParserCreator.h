// Makes a script parser (JScriptParser) for each proxy script, set up from the configuration: its
// download's configuration and socket creator, and PAC scanning unless customParam_DisablePacParsing
// is set. Points at the configuration, which owns this creator.
#pragma once

#include <memory>

#include "sockets/jinet/sniff/IScriptProcessorCreator.h"

namespace sockets::jinet {

class JInetConfig;

class JScriptParserCreator : public IScriptProcessorCreator {
public:
    explicit JScriptParserCreator(JInetConfig* config) : config_(config) {}

    // A new parser; empty (the failure logged) when it cannot be made.
    std::shared_ptr<JScriptProcessorBase> createProcessor() override;

private:
    JInetConfig* const config_;  // not owned; owns this creator
};

}  // namespace sockets::jinet
