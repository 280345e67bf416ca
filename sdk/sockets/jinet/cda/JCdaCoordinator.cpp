/*
 * Runs a full CDA. start hands the address under the registry cursor to the single-address
 * coordinator. Its cdaFinished then picks one of four next steps: success, the next address, the
 * 30000 ms pause, or a pause-time try of an address that has not failed. Two timers drive the
 * rest: the overall time-out ends the run on the last target, and the pause's end clears the
 * failed keys and starts a new pass. Once the timers are armed, every ending goes through finish,
 * so both are cancelled before the listener hears.
 */
#include "sockets/jinet/cda/JCdaCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/address/JAddressRegistry.h"
#include "sockets/jinet/cda/JCdaEmptyAddress.h"
#include "sockets/jinet/detect/JSpecCollector.h"

namespace sockets::jinet {

QDResult JCdaCoordinator::create(std::shared_ptr<JCdaCoordinator>& out) {
    JSingleAddressCdaCoordinatorPtr addressCoordinator;
    // The single-address coordinator is made first, so its failure returns before this coordinator
    // is allocated.
    QD_RETURN_IF_ERROR(JSingleAddressCdaCoordinator::create(addressCoordinator));
    std::shared_ptr<JCdaCoordinator> coordinator(new (std::nothrow)
                                                     JCdaCoordinator(CreateTag(), addressCoordinator));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // Wired before the coordinator is handed out, so every cdaFinished of an address run comes
    // back here.
    addressCoordinator->setListener(coordinator.get());
    out = std::move(coordinator);
    return QDError::eNoError;
}

JCdaCoordinator::JCdaCoordinator(CreateTag /*unused*/, JSingleAddressCdaCoordinatorPtr addressCoordinator)
    : addressCoordinator_(std::move(addressCoordinator)) {}

void JCdaCoordinator::setConfig(JInetConfig* config) {
    // Kept for building the empty address on the ending paths.
    config_ = config;
    addressCoordinator_->setConfig(config);
}

void JCdaCoordinator::setSpecStore(JConnectionSpecStore* store) {
    addressCoordinator_->setSpecStore(store);
}

void JCdaCoordinator::setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
    addressCoordinator_->setAuthProvider(provider);
}

void JCdaCoordinator::setPorts(const PortList& ports) {
    addressCoordinator_->setPorts(ports);
}

void JCdaCoordinator::setCollector(JSpecCollector* collector) {
    // Kept so that cdaFinished can tell success by the collector's entries.
    collector_ = collector;
    addressCoordinator_->setCollector(collector);
}

void JCdaCoordinator::setProtocol(IJInetProtocol* protocol) {
    addressCoordinator_->setProtocol(protocol);
}

void JCdaCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t ms) {
    // Ends before any timer is armed or anything is logged, so the listener is called directly
    // rather than through finish.
    if (registry_->isEmpty()) {
        listener_->cdaFinished(makeCdaEmptyAddress(config_));
        return;
    }
    startTimeout(scheduler, ms);
    minScheduler_ = scheduler;
    startMs_ = scheduler->getClock()->now();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                  "Started FULL CDA, address count = %u, allotted time = %ums", registry_->getAddressCount(),
                  ms);
    // A run begins with a fresh pass: no failures counted and no address held back.
    failuresInPass_ = 0;
    failedKeys_.clear();
    runNextAddress();
}

void JCdaCoordinator::stop() {
    cancelMinTimeout();
    cancelTimeout();
    addressCoordinator_->stop();
}

void JCdaCoordinator::tryNewAddresses() {
    // Only during the pause and only when no pause-time run is active, so at most one address runs
    // at a time.
    if (isMinTimeoutArmed() && !runDuringPause_) {
        runNewAddress();
    }
}

void JCdaCoordinator::handleTimeout() {
    // The running address is stopped as well, so nothing reports after the listener has been told.
    cancelMinTimeout();
    addressCoordinator_->stop();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "FULL CDA, timeout");
    finish(lastTarget());
}

void JCdaCoordinator::handlePauseFinished() {
    if (registry_->isEmpty()) {
        addressCoordinator_->stop();
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "FULL CDA, no more addresses after pause");
        finish(lastTarget());
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "FULL CDA, pause finished");
    // With the keys cleared, every address is eligible again for the new pass.
    failedKeys_.clear();
    // An address tried during the pause still runs: the pass starts when it ends.
    if (!runDuringPause_) {
        runNextAddress();
    }
}

void JCdaCoordinator::cdaFinished(const JAddressPtr& address) {
    // Captured before the reset because the branches below depend on how this address was started.
    const bool ranDuringPause = runDuringPause_;
    runDuringPause_ = false;
    // Success is checked first, so a verified spec ends the run even if the registry has emptied
    // meanwhile.
    if (!collector_->getEntries().empty()) {
        // A difference of 32-bit times stays right across their wrap.
        const uint32_t elapsedMs = scheduler_->getClock()->now() - startMs_;
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "Connection Detection success, ellapsed time = %u ms", elapsedMs);
        finish(address);
        return;
    }
    // A failure with no addresses left ends on the empty address rather than on the one that just
    // failed.
    if (registry_->isEmpty()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "FULL CDA, no more addresses");
        finish(makeCdaEmptyAddress(config_));
        return;
    }
    if (ranDuringPause) {
        // Outside the passes: it neither counts towards one nor moves the cursor.
        if (isMinTimeoutArmed()) {
            failedKeys_.push_back(address->getKey());
            runNewAddress();
        } else {
            runNextAddress();
        }
        return;
    }
    ++failuresInPass_;
    failedKeys_.push_back(address->getKey());
    (void)registry_->advance(true);
    // At least, not exactly: addresses removed during the pass still lead to the pause.
    if (failuresInPass_ >= registry_->getAddressCount()) {
        failuresInPass_ = 0;
        startMinTimeout(kPauseMs);
        // An address the pass never reached (it counted addresses removed since) does not wait.
        runNewAddress();
        return;
    }
    runNextAddress();
}

void JCdaCoordinator::runNextAddress() {
    JAddressPtr address;
    std::shared_ptr<QDMemBlock> groupData;
    // False when the registry emptied between steps; the run then ends on the last target.
    if (!registry_->takeCurrent(address, groupData)) {
        addressCoordinator_->stop();
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "FULL CDA, no target address");
        finish(lastTarget());
        return;
    }
    runAddress(address, groupData);
}

void JCdaCoordinator::runNewAddress() {
    JAddressPtr address;
    std::shared_ptr<QDMemBlock> groupData;
    // With no match, runDuringPause_ stays false and nothing runs until the pause ends or
    // tryNewAddresses finds one.
    if (registry_->findOutside(failedKeys_, address, groupData)) {
        runDuringPause_ = true;
        runAddress(address, groupData);
    }
}

void JCdaCoordinator::runAddress(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& groupData) {
    addressCoordinator_->setTarget(address, groupData);
    // Each address gets only what remains of the run's allotment.
    addressCoordinator_->start(scheduler_, getRemainingTime());
}

JAddressPtr JCdaCoordinator::lastTarget() const {
    const JAddressPtr& target = addressCoordinator_->getAddress();
    return target != nullptr ? target : makeCdaEmptyAddress(config_);
}

void JCdaCoordinator::finish(const JAddressPtr& address) {
    // The listener is told last because it may drop this coordinator.
    cancelMinTimeout();
    cancelTimeout();
    listener_->cdaFinished(address);
}

}  // namespace sockets::jinet
