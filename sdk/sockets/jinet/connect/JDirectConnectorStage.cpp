/*
 * Opens a plan's connection on each run. It closes the manager's socket from the run before, hands
 * the manager a new unified address source over the target along with the port, then runs the base
 * start. startStage completes at once when the socket is reported.
 */
#include "sockets/jinet/connect/JDirectConnectorStage.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/address/JUnifiedAddressSource.h"

namespace sockets::jinet {

JDirectConnectorStage::JDirectConnectorStage(bool preferHostName, bool useIpv6, bool noFallback)
    : JConnectStageBase(kPathBit),
      preferHostName_(preferHostName),
      useIpv6_(useIpv6),
      noFallback_(noFallback) {}

void JDirectConnectorStage::start(jscheduler::IScheduler* scheduler) {
    QD_REQUIRE(getConnectManager() != nullptr && getTarget() != nullptr);
    // Comes first in every run, so the manager never carries the previous run's socket into this
    // connect.
    getConnectManager()->closeSocket();
    const std::shared_ptr<JUnifiedAddressSource> source(
        new (std::nothrow) JUnifiedAddressSource(getTarget(), preferHostName_, useIpv6_, noFallback_));
    if (source == nullptr) {
        notifyFailed(QDResult(QDError::eNoMemory, "Allocation failure", QD_LOCATION));
        return;
    }
    getConnectManager()->setTarget(source, getPort());
    JConnectStageBase::start(scheduler);
}

void JDirectConnectorStage::startStage() {
    notifyCompleted();
}

}  // namespace sockets::jinet
