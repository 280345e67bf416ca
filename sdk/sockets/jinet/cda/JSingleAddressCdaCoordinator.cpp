/*
 * Runs connection detection to one target as a sequence of phases. start arms one timeout for the
 * whole run, builds a manual phase, an automatic CDA phase, or both as the switches allow, and
 * runs them in order. Each phase reports through phaseFinished. The run succeeds once the shared
 * collector holds entries and fails when the phases run out. Success, failure, timeout and a build
 * error each end with cdaFinished; stop() ends silently.
 */
#include "sockets/jinet/cda/JSingleAddressCdaCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/cda/ICdaListener.h"
#include "sockets/jinet/cda/JCdaPhaseCoordinatorCDA.h"
#include "sockets/jinet/cda/JCdaPhaseCoordinatorManual.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

QDResult JSingleAddressCdaCoordinator::create(std::shared_ptr<JSingleAddressCdaCoordinator>& out) {
    // nothrow new turns allocation failure into eNoMemory instead of an exception.
    std::shared_ptr<JSingleAddressCdaCoordinator> coordinator(new (std::nothrow)
                                                                  JSingleAddressCdaCoordinator(CreateTag()));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(coordinator);
    return QDError::eNoError;
}

JSingleAddressCdaCoordinator::JSingleAddressCdaCoordinator(CreateTag /*unused*/) {}

void JSingleAddressCdaCoordinator::setConfig(JInetConfig* config) {
    config_ = config;
    switches_.setConfig(config);
}

void JSingleAddressCdaCoordinator::setTarget(const JAddressPtr& target,
                                             const std::shared_ptr<QDMemBlock>& groupData) {
    target_ = target;
    groupData_ = groupData;
}

// The timer starts before the phases are built, so building counts against ms.
void JSingleAddressCdaCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t ms) {
    startTimeout(scheduler, ms);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Running CDA to %s, time left = %ums",
                  target_->getDescription().c_str(), ms);
    const QDResult built = buildPhases();
    // A build error ends the run at once: the timer is cancelled and the listener told, with no
    // phase started.
    if (built._isQDResultError()) {
        cancelTimeout();
        QD_ERROR_OCCURRED(built).logWarning("Failed to create the CDA phases");
        listener_->cdaFinished(target_);
        return;
    }
    // With both switches off there is no phase, and this reports failed straight away.
    runCurrentPhase();
}

void JSingleAddressCdaCoordinator::stop() {
    cancelTimeout();
    dropPhases();
}

void JSingleAddressCdaCoordinator::handleTimeout() {
    // The running phase is stopped and all phases dropped before the listener hears of the
    // timeout.
    dropPhases();
    finish("timeout");
}

void JSingleAddressCdaCoordinator::phaseFinished() {
    // Entries in the collector shared by all phases mean detection succeeded; otherwise the next
    // phase runs, so manual finding nothing moves on to CDA.
    if (!collector_->getEntries().empty()) {
        finish("success");
        return;
    }
    ++current_;
    runCurrentPhase();
}

QDResult JSingleAddressCdaCoordinator::buildPhases() {
    switches_.load();
    // Reset on each build, so a restarted run begins at its first phase.
    phases_.clear();
    current_ = 0;
    if (switches_.isManualEnabled()) {
        std::shared_ptr<JCdaPhaseCoordinatorManual> manual;
        QD_RETURN_IF_ERROR(JCdaPhaseCoordinatorManual::create(manual));
        addPhase(manual);
    }
    if (switches_.isAutomaticEnabled()) {
        std::shared_ptr<JCdaPhaseCoordinatorCDA> cda;
        QD_RETURN_IF_ERROR(JCdaPhaseCoordinatorCDA::create(cda));
        cda->setSnifferCreators(config_->getSnifferCreators().get());
        cda->setScriptProcessorCreators(&config_->getScriptProcessorCreators());
        cda->setTargetUrl(config_->getWebAddress());
        cda->setPorts(ports_);
        addPhase(cda);
    }
    return QDError::eNoError;
}

// Every phase gets the same config, store, auth provider, target and collector, and reports back
// to this coordinator.
void JSingleAddressCdaCoordinator::addPhase(const ICdaPhasePtr& phase) {
    phase->setConfig(config_);
    phase->setSpecStore(store_);
    phase->setAuthProvider(authProvider_);
    phase->setTarget(target_, groupData_);
    phase->setListener(this);
    phase->setCollector(collector_);
    phase->setProtocol(protocol_);
    phases_.push_back(phase);
}

void JSingleAddressCdaCoordinator::runCurrentPhase() {
    if (current_ < phases_.size()) {
        // Each phase gets only what is left of the overall timeout, not ms afresh.
        phases_[current_]->start(scheduler_, getRemainingTime());
        return;
    }
    finish("failed");
}

void JSingleAddressCdaCoordinator::dropPhases() {
    // Only the phase at current_ can be running; current_ past the end means none is.
    if (current_ < phases_.size()) {
        phases_[current_]->stop();
    }
    phases_.clear();
    current_ = 0;
}

void JSingleAddressCdaCoordinator::finish(const char* outcome) {
    cancelTimeout();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "CDA to %s, %s", target_->getDescription().c_str(),
                  outcome);
    listener_->cdaFinished(target_);
}

}  // namespace sockets::jinet
