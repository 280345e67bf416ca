/*
 * Keeps the target and port that a connecting stage reads through its protected getters.
 */
#include "sockets/jinet/connect/JConnectStageBase.h"

namespace sockets::jinet {

JConnectStageBase::JConnectStageBase(uint32_t pathBit) : JConnectorStageBase(pathBit) {}

void JConnectStageBase::setTarget(const JAddressPtr& target, uint16_t port) {
    target_ = target;
    port_ = port;
}

}  // namespace sockets::jinet
