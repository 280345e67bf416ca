/*
 * Builds the Manual phase from a verify coordinator and a manual detector, and passes
 * configuration, spec store and protocol id on to the detector. Starting and stopping the phase
 * start and stop the detector. The detector's completion ends the phase through the base.
 */
#include "sockets/jinet/cda/JCdaPhaseCoordinatorManual.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/protocol/IJInetProtocol.h"

namespace sockets::jinet {

QDResult JCdaPhaseCoordinatorManual::create(std::shared_ptr<JCdaPhaseCoordinatorManual>& out) {
    std::shared_ptr<JVerifyCoordinator> verifyCoordinator;
    QD_RETURN_IF_ERROR(JVerifyCoordinator::create(verifyCoordinator));
    JManualDetectorPtr detector;
    QD_RETURN_IF_ERROR(JManualDetector::create(detector));
    std::shared_ptr<JCdaPhaseCoordinatorManual> phase(
        new (std::nothrow) JCdaPhaseCoordinatorManual(CreateTag(), std::move(verifyCoordinator), detector));
    if (phase == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // Unlike the CDA phase, the wiring happens after construction: the detector gets raw pointers
    // to the phase's candidate collection and to the phase as listener.
    detector->setCollector(&phase->getCandidates());
    detector->setListener(phase.get());
    out = std::move(phase);
    return QDError::eNoError;
}

JCdaPhaseCoordinatorManual::JCdaPhaseCoordinatorManual(CreateTag /*unused*/,
                                                       std::shared_ptr<JVerifyCoordinator> verifyCoordinator,
                                                       JManualDetectorPtr detector)
    : JCdaPhaseCoordinatorBase(std::move(verifyCoordinator)), detector_(std::move(detector)) {}

void JCdaPhaseCoordinatorManual::setConfig(JInetConfig* config) {
    JCdaPhaseCoordinatorBase::setConfig(config);
    detector_->setConfig(config);
}

// The store goes to the detector alone; the base is not called.
void JCdaPhaseCoordinatorManual::setSpecStore(JConnectionSpecStore* store) {
    detector_->setSpecStore(store);
}

void JCdaPhaseCoordinatorManual::setProtocol(IJInetProtocol* protocol) {
    JCdaPhaseCoordinatorBase::setProtocol(protocol);
    // protocol must be non-null; only its id reaches the detector.
    detector_->setProtocol(protocol->getProtocolId());
}

QDString JCdaPhaseCoordinatorManual::getName() const {
    return "Manual";
}

void JCdaPhaseCoordinatorManual::startDetection(jscheduler::IScheduler* scheduler, uint32_t ms) {
    detector_->start(scheduler, ms);
}

void JCdaPhaseCoordinatorManual::stopDetection() {
    detector_->stop();
}

void JCdaPhaseCoordinatorManual::manualDetectCompleted() {
    detectionCompleted();
}

}  // namespace sockets::jinet
