// Test access to the WebSocket handshake stage: the source of its keys, so that a scripted server
// can answer a key known in advance; its exchange, whose deadline a test puts on its fake clock. For
// test programs only.
#pragma once

#include <memory>
#include <utility>

#include "qdrt/crypto/IRng.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jinet/connect/JWebSocketConnectorStage.h"

namespace sockets::jinet {

class JWebSocketConnectorStageTestPeer {
public:
    static void setRandomSource(JWebSocketConnectorStage& stage, std::shared_ptr<kelcrypto::IRng> random) {
        stage.random_ = std::move(random);
    }
    static jhttp::JSimpleHttpCoordinator& coordinator(JWebSocketConnectorStage& stage) {
        return *stage.coordinator_;
    }
};

}  // namespace sockets::jinet
