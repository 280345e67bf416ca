/*
 * Runs a CDA Startup. A startup detector reads one persisted spec into candidates_, then a
 * parallel director runs verify tasks for that spec against addresses taken from the registry's
 * cursor. The second address is queued by the delay timer. A successful verification only records
 * the address. The director's finish callback then publishes the spec to the collector and
 * reports. Every ending goes through finish, which cancels both timers before the listener hears.
 */
#include "sockets/jinet/cda/JCdaStartupCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/registry/QDSettingsReadGroup.h"
#include "sockets/jinet/cda/JCdaEmptyAddress.h"
#include "sockets/jinet/cda/JStartupVerifyTask.h"
#include "sockets/jinet/detect/JStartupLastGoodSource.h"
#include "sockets/jinet/detect/JStartupManualSource.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"

namespace sockets::jinet {

namespace {

// The source of the persisted spec: the last good one while automatic detection is on, the manual
// entry when only manual use is allowed. Null when it cannot be made: the detector then finds nothing.
std::shared_ptr<JStartupDetectSourceBase> makeSource(bool automatic) {
    if (automatic) {
        return std::shared_ptr<JStartupDetectSourceBase>(new (std::nothrow) JStartupLastGoodSource());
    }
    return std::shared_ptr<JStartupDetectSourceBase>(new (std::nothrow) JStartupManualSource());
}

}  // namespace

JCdaStartupCoordinator::JCdaStartupCoordinator(jscheduler::JParallelDirectorPtr director,
                                               std::shared_ptr<JStartupDetector> detector)
    : director_(std::move(director)), detector_(std::move(detector)) {}

QDResult JCdaStartupCoordinator::create(std::shared_ptr<JCdaStartupCoordinator>& out) {
    // out is cleared first, so any failure leaves it null.
    out.reset();
    jscheduler::JParallelDirectorPtr director;
    QD_RETURN_IF_ERROR(jscheduler::JParallelDirector::create(director));
    std::shared_ptr<JStartupDetector> detector;
    QD_RETURN_IF_ERROR(JStartupDetector::create(detector));
    out.reset(new (std::nothrow) JCdaStartupCoordinator(std::move(director), std::move(detector)));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out->detector_->setListener(out.get());
    out->detector_->setCollector(&out->candidates_);
    // The aliasing constructor shares ownership of out while pointing at its listener base, so the
    // director's listener reference keeps the coordinator alive.
    out->director_->setListener(std::shared_ptr<IParallelDirectorListener>(out, out.get()));
    return QDError::eNoError;
}

void JCdaStartupCoordinator::setConfig(JInetConfig* config) {
    config_ = config;
    switches_.setConfig(config);
    detector_->setConfig(config);
}

void JCdaStartupCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t allottedMs) {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                  "Started CDA Startup, address count = %u, allotted time = %ums",
                  registry_->getAddressCount(), allottedMs);
    // The allotment starts before anything else, so getRemainingTime below counts from this
    // moment.
    startTimeout(scheduler, allottedMs);
    minScheduler_ = scheduler;
    // The switches and the persisted spec from one reading of the settings: the detector reads the
    // spec inside its start.
    const QDSettingsReadGroup oneReading;
    switches_.load();
    const std::shared_ptr<JStartupDetectSourceBase> source = makeSource(switches_.isAutomaticEnabled());
    if (source != nullptr) {
        source->setProtocol(compiler_->getProtocolId());
        source->setSpecStore(specStore_);
    }
    detector_->setSource(source);
    detector_->start(scheduler, getRemainingTime());
}

void JCdaStartupCoordinator::stop() {
    // Both timers are cancelled, so neither handler can report after stop.
    cancelTimeout();
    cancelMinTimeout();
    detector_->cancel();
    director_->stop();
}

void JCdaStartupCoordinator::handleTimeout() {
    // The delay, the detector and the director are stopped before finishEmpty, so no other path
    // reports after the listener hears.
    cancelMinTimeout();
    detector_->cancel();
    director_->stop();
    finishEmpty();
}

void JCdaStartupCoordinator::handleMinTimeout() {
    // The result is ignored: with no address or no task, the director's idle report decides.
    static_cast<void>(addNextVerifyTask());
    // Also without a new task: a director gone idle meanwhile reports now, so the run ends at once
    // instead of waiting out its allotment. While a verification runs this does nothing.
    director_->restartTimeout();
}

void JCdaStartupCoordinator::startupDetectCompleted() {
    // No persisted spec became a candidate, so the run reports empty without any verification.
    if (candidates_.getEntries().empty()) {
        finishEmpty();
        return;
    }
    verified_ = false;
    if (registry_->getAddressCount() > 1) {
        // The delay is armed only when there is a second address. With 3 addresses it still fires
        // once, so only addresses one and two are ever tried.
        startMinTimeout(kSecondAddressDelayMs);
    }
    if (!addNextVerifyTask()) {
        // finish also cancels the delay that may have just been armed.
        finishEmpty();
        return;
    }
    // The director runs under what remains of the allotment; its own time-out ends the run empty.
    director_->start(scheduler_, getRemainingTime());
}

void JCdaStartupCoordinator::startupSpecVerified(const JAddressPtr& address) {
    // This only records the winner; the report waits for onParallelTasksFinished. Cancelling the
    // delay stops a further address from being queued after a success.
    verifiedAddress_ = address;
    verified_ = true;
    cancelMinTimeout();
}

void JCdaStartupCoordinator::onParallelTasksFinished(bool /*decided*/) {
    if (verified_) {
        // Every task verified this same first entry, so it is the spec that succeeded.
        const JSpecCollector::Entry& candidate = candidates_.getEntries().front();
        collector_->addSpec(candidate.getSpec(), candidate.getExtra());
        finish(verifiedAddress_);
        return;
    }
    // The second address is still to come when the delay ends.
    if (!isMinTimeoutArmed()) {
        finishEmpty();
    }
}

void JCdaStartupCoordinator::onParallelTimeout() {
    finishEmpty();
}

bool JCdaStartupCoordinator::addNextVerifyTask() {
    JAddressPtr address;
    std::shared_ptr<QDMemBlock> dataBlock;
    // false when the cursor has no address, for example when every address was removed during the
    // delay.
    if (!registry_->takeCurrent(address, dataBlock)) {
        return false;
    }
    // The cursor moves on before the task is made, so a failed creation still uses up that
    // address.
    static_cast<void>(registry_->advance(true));
    std::shared_ptr<JStartupVerifyTask> task;
    const QDResult made = JStartupVerifyTask::create(task);
    if (made._isQDResultError()) {
        made.logWarning("CDA Startup cannot verify %s", address->getDescription().c_str());
        return false;
    }
    const JSpecCollector::Entry& candidate = candidates_.getEntries().front();
    task->setTarget(address, dataBlock);
    task->setConfig(config_);
    task->setCompiler(compiler_);
    task->setAuthProvider(authProvider_);
    task->setSpec(candidate.getSpec(), candidate.getExtra());
    task->setListener(this);
    // The director has no task limit, so this task runs beside any still running.
    director_->addTaskFront(task);
    return true;
}

void JCdaStartupCoordinator::finish(const JAddressPtr& address) {
    cancelTimeout();
    cancelMinTimeout();
    // The listener may destroy the coordinator inside this call; nothing here touches members
    // afterwards.
    listener_->startupFinished(address);
}

void JCdaStartupCoordinator::finishEmpty() {
    // The empty address is built from config_, so setConfig must come before any report.
    finish(makeCdaEmptyAddress(config_));
}

}  // namespace sockets::jinet
