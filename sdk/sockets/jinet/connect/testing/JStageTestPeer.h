// Test helper: what a connection plan's stages were set up with (targets, ports, address switches),
// read from inside them. For test programs only.
#pragma once

#include <cstdint>
#include <string>

#include "sockets/jinet/connect/JConnectStageBase.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"

namespace sockets::jinet::testing {

class JStageTestPeer {
public:
    static const JAddressPtr& target(const JConnectStageBase& stage) { return stage.target_; }
    static uint16_t port(const JConnectStageBase& stage) { return stage.port_; }
    // The direct stage's switches as "name ipv6 strict", each 0 or 1.
    static std::string switches(const JDirectConnectorStage& stage) {
        return std::to_string(stage.preferHostName_) + " " + std::to_string(stage.useIpv6_) + " " +
               std::to_string(stage.noFallback_);
    }
};

}  // namespace sockets::jinet::testing
