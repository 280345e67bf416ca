// Test access to the WebSocket handshake stage: the source of its keys, so that a scripted server
// can answer a key known in advance; its exchange, whose deadline a test puts on its fake clock. For
// test programs only. Also what the stage was set up with.
#pragma once

#include <memory>
#include <string>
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
    // The handshake's texts and options: "websocket <host> <resource> <protocol> <header names>
    // message|stream binary|text".
    static std::string describe(const JWebSocketConnectorStage& stage) {
        std::string text = std::string("websocket ") + stage.host_.c_str() + " " + stage.resource_.c_str() +
                           " " + stage.protocol_.c_str();
        for (const jhttp::JHttpHeader& header : stage.extraHeaders_) {
            text += std::string(" ") + header.name.c_str();
        }
        return text + (stage.framingOptionA_ ? " message" : " stream") +
               (stage.framingOptionB_ ? " binary" : " text");
    }
};

}  // namespace sockets::jinet
