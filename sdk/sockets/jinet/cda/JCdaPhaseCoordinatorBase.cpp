/*
 * Runs one detection phase under one time-out: start arms the time-out and hands what is left of
 * it to the subclass's detection, which fills candidates_ and calls detectionCompleted. That sorts
 * the candidates and starts the verify coordinator, whose completion cancels the time-out and
 * tells the listener. If the time-out fires first, detection and verification are both stopped
 * before the listener hears.
 */
#include "sockets/jinet/cda/JCdaPhaseCoordinatorBase.h"

#include <utility>

#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/cda/ICdaPhaseListener.h"
#include "sockets/jinet/protocol/IJInetProtocol.h"

namespace sockets::jinet {

JCdaPhaseCoordinatorBase::JCdaPhaseCoordinatorBase(std::shared_ptr<JVerifyCoordinator> verifyCoordinator)
    : verifyCoordinator_(std::move(verifyCoordinator)) {
    // Detection and verification share candidates_ through this pointer.
    verifyCoordinator_->setCollector(&candidates_);
    verifyCoordinator_->setListener(this);
}

void JCdaPhaseCoordinatorBase::setConfig(JInetConfig* config) {
    verifyCoordinator_->setConfig(config);
}

void JCdaPhaseCoordinatorBase::setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
    verifyCoordinator_->setAuthProvider(provider);
}

void JCdaPhaseCoordinatorBase::setTarget(const JAddressPtr& target,
                                         const std::shared_ptr<QDMemBlock>& groupData) {
    target_ = target;
    verifyCoordinator_->setTarget(target, groupData);
}

void JCdaPhaseCoordinatorBase::setCollector(ISpecCollector* collector) {
    verifyCoordinator_->setVerifiedListener(collector);
}

void JCdaPhaseCoordinatorBase::setProtocol(IJInetProtocol* protocol) {
    protocol_ = protocol;
    // protocol must be non-null: its spec compiler is fetched here, and detectionCompleted later
    // uses its ranker.
    verifyCoordinator_->setCompiler(protocol->getSpecCompiler());
}

void JCdaPhaseCoordinatorBase::start(jscheduler::IScheduler* scheduler, uint32_t ms) {
    // Arming first makes getRemainingTime count from this deadline, so detection is given the time
    // left of this start rather than of any earlier one.
    startTimeout(scheduler, ms);
    startDetection(scheduler, getRemainingTime());
}

void JCdaPhaseCoordinatorBase::stop() {
    // A time-out left armed would report a phase its run has already left.
    cancelTimeout();
    stopDetection();
    verifyCoordinator_->cancel();
}

void JCdaPhaseCoordinatorBase::detectionCompleted() {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Detected %u connections to %s, source: %s",
                  static_cast<uint32_t>(candidates_.getEntries().size()), target_->getDescription().c_str(),
                  getName().c_str());
    // Sorted before verification starts, so the candidates are verified in the protocol's ranking
    // order.
    candidates_.sort(protocol_->getSpecRanker());
    verifyCoordinator_->start(scheduler_, getRemainingTime());
}

void JCdaPhaseCoordinatorBase::_onTimeout() {
    stopDetection();
    verifyCoordinator_->cancel();
    listener_->phaseFinished();
}

void JCdaPhaseCoordinatorBase::verifyCompleted() {
    // Cancelled before the listener hears, so a time-out falling due later cannot report the phase
    // a second time.
    cancelTimeout();
    listener_->phaseFinished();
}

}  // namespace sockets::jinet
