/*
 * Reconnects through the manager's kept target: start closes the current socket before the base
 * start asks the manager to connect again, and startStage completes as soon as the new socket is
 * reported.
 */
#include "sockets/jinet/connect/JDirectReconnectorStage.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

JDirectReconnectorStage::JDirectReconnectorStage() : JConnectorStageBase(kPathBit) {}

void JDirectReconnectorStage::start(jscheduler::IScheduler* scheduler) {
    QD_REQUIRE(getConnectManager() != nullptr);
    getConnectManager()->closeSocket();
    JConnectorStageBase::start(scheduler);
}

void JDirectReconnectorStage::startStage() {
    notifyCompleted();
}

}  // namespace sockets::jinet
