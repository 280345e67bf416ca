/*
 * Connects to one address of a list by starting a connect director per address, staggered on a
 * periodic tick. A run ends either through cancel and reportFailure, or through the base's
 * handleConnected. start resets the counters and makes the socket creator. It then begins at once
 * for fewer than two addresses; otherwise it waits for a semaphore permit, and
 * handleSemaphoreAcquired arms the tick and starts the first attempt. active_ and next_ show when
 * every address has failed, and allFailed_ and minimumPassed_ hold that report until the minimum
 * time-out has also passed.
 */
#include "sockets/jinet/connect/JCifoConnectCoordinator.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

QDResult JCifoConnectCoordinator::create(std::shared_ptr<JCifoConnectCoordinator>& out) {
    std::shared_ptr<JCifoConnectCoordinator> made(new (std::nothrow) JCifoConnectCoordinator());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

JCifoConnectCoordinator::~JCifoConnectCoordinator() {
    // The tick is withdrawn only if a run scheduler was ever set.
    if (periodicTask_ != nullptr && runScheduler_ != nullptr) {
        runScheduler_->removeTask(periodicTask_);
    }
}

void JCifoConnectCoordinator::setAddresses(const std::vector<JAddressPtr>& addresses, uint32_t firstIndex) {
    addresses_ = addresses;
    firstIndex_ = firstIndex;
}

JAddressPtr JCifoConnectCoordinator::getAddress(uint32_t index) const {
    // The index is subtracted only after the lower check, so it cannot wrap. Example: with
    // firstIndex 3 and two addresses, 3 and 4 are valid, while 2 and 5 give null.
    if (index < firstIndex_ || index - firstIndex_ >= addresses_.size()) {
        return nullptr;
    }
    return addresses_[index - firstIndex_];
}

QDString JCifoConnectCoordinator::describe(uint32_t index) const {
    const JAddressPtr address = getAddress(index);
    return address != nullptr ? address->getDescription() : QDString();
}

void JCifoConnectCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    runScheduler_ = scheduler;
    // The run's time-out is armed before any semaphore wait, so the time spent waiting for a
    // permit counts against it.
    startTimeout(scheduler, timeoutMs);
    minScheduler_ = scheduler;
    startMinTimeout(kMinimumMs);
    next_ = 0;
    active_ = 0;
    ticks_ = 0;
    started_ = false;
    minimumPassed_ = false;
    allFailed_ = false;
    // Without a spec or a config, creator_ keeps its earlier value.
    if (spec_ != nullptr && config_ != nullptr) {
        if (spec_->isTcp()) {
            creator_ = config_->createTcpSocketCreator(reusePort_);
        } else {
            creator_ = config_->createUdpSocketCreator();
        }
    }
    // One address skips both the semaphore and the tick. With none, startNextAttempt returns at
    // once and only the time-out ends the run.
    if (addresses_.size() < 2) {
        started_ = true;
        startNextAttempt();
        return;
    }
    if (semaphoreLock_ == nullptr) {
        // With two or more addresses, config_ must be set here; the lock is made once and reused
        // by later runs.
        semaphoreLock_.reset(new (std::nothrow) JAsyncSemaphoreLock(config_->getConnectSemaphore(), this));
        if (semaphoreLock_ == nullptr) {
            // Without a lock the run cannot wait its turn; it goes on without one.
            handleSemaphoreAcquired();
            return;
        }
    }
    semaphoreLock_->acquire(scheduler);
}

void JCifoConnectCoordinator::handleSemaphoreAcquired() {
    next_ = 0;
    active_ = 0;
    ticks_ = 0;
    started_ = true;
    // Only multi-address runs tick; a single address never staggers.
    if (addresses_.size() >= 2) {
        periodicTask_ = std::make_shared<jscheduler::JPeriodicTask>();
        periodicTask_->setListener(jscheduler::weakSelfAs<jscheduler::IPeriodListener>(*this, this));
        runScheduler_->schedulePeriodicTask(periodicTask_, kTickMs);
    }
    startNextAttempt();
}

void JCifoConnectCoordinator::handlePeriod() {
    ++ticks_;
    // Ticks 1 to 3 start nothing. Example with three addresses: the first starts at 0, the second
    // at about 4000 ms and the third at about 5000 ms. Later ticks return early in
    // startNextAttempt.
    if (ticks_ >= kFirstStaggerTick) {
        startNextAttempt();
    }
}

void JCifoConnectCoordinator::startNextAttempt() {
    if (next_ >= addresses_.size()) {
        return;
    }
    const uint32_t index = next_ + firstIndex_;
    if (logging_) {
        QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "%sStart connect to %s (index=%u)",
                      logPrefix_.c_str(), addresses_[next_]->getDescription().c_str(), index);
    }
    JConnectDirectorPtr director;
    const QDResult made = JConnectDirector::create(director);
    if (made._isQDResultError()) {
        // While other attempts run, a failed director creation is dropped, and next_ stays put, so
        // the next tick retries the same address.
        if (active_ == 0) {
            // Nothing else can end the run: it ends here, and its timers with it.
            cancel();
            reportFailure(made.getCode(), made, -1);
        }
        return;
    }
    director->init(addresses_[next_], index, serverId_);
    // The counters advance only once a director exists.
    ++active_;
    ++next_;
    director->setLogging(logging_, logPrefix_);
    director->setHttpRequest(httpRequest_);
    director->setHttpBodyListener(httpBodyListener_);
    attempts_.push_back(director);
    // Each attempt gets what is left of the run's time-out, so no attempt outlasts the run.
    startAttempt(director, runScheduler_, getRemainingTime());
}

void JCifoConnectCoordinator::handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) {
    // The advisory listener hears the winner before the base hands the socket on.
    if (advisoryListener_ != nullptr) {
        advisoryListener_->handleConnectSucceeded(index, socket);
    }
    JConnectCoordinatorBase::handleConnected(index, socket);
}

void JCifoConnectCoordinator::handleConnectFailed(uint32_t index, const QDResult& cause) {
    cause.logInfo("%sConnect to %s failed", logPrefix_.c_str(), describe(index).c_str());
    --active_;
    // An authentication failure ends the whole run at once, even while other attempts run, without
    // waiting for the minimum.
    if (cause.getCode() == QDNetworkError::eAuthError) {
        cancel();
        reportFailure(QDNetworkError::eAuthError, cause, static_cast<int32_t>(index));
        return;
    }
    // Nothing is reported while attempts still run or addresses remain unstarted.
    if (active_ > 0 || next_ < addresses_.size()) {
        return;
    }
    allFailed_ = true;
    // If the minimum has not passed yet, handleMinTimeout reports later. Example: every address
    // failed by 1200 ms, so the report comes at 5000 ms.
    if (minimumPassed_) {
        reportAllFailed();
    }
}

void JCifoConnectCoordinator::reportAllFailed() {
    QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%sConnect failed", logPrefix_.c_str());
    cancel();
    if (advisoryListener_ != nullptr) {
        advisoryListener_->handleConnectFailed();
    }
    // The cause is an empty result; the code is 4002 and the index is -1.
    reportFailure(QDNetworkError::eConnectError, QDResult(), -1);
}

// This only logs; it neither changes active_ nor ends the run.
void JCifoConnectCoordinator::handleConnectTimeout(uint32_t index) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sConnect timeout for %s", logPrefix_.c_str(),
                  describe(index).c_str());
}

void JCifoConnectCoordinator::handleMinTimeout() {
    minimumPassed_ = true;
    if (allFailed_) {
        reportAllFailed();
    }
}

void JCifoConnectCoordinator::handleTimeout() {
    const char* line = "%sNo connection";
    // A started run timed out connecting; a run that has a spec but was never started was still
    // waiting for a permit; otherwise there was no spec.
    if (started_) {
        line = "%sConnect timeout";
    } else if (spec_ != nullptr) {
        line = "%sToo many connects";
    }
    QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, line, logPrefix_.c_str());
    cancel();
    if (advisoryListener_ != nullptr) {
        advisoryListener_->handleConnectFailed();
    }
    reportFailure(QDError::eTimeout, QDResult(QDError::eTimeout, line, logPrefix_.c_str()), -1);
}

void JCifoConnectCoordinator::cancel() {
    // Release is called whenever a lock exists, whether its permit was granted, still pending or
    // already released.
    if (semaphoreLock_ != nullptr) {
        semaphoreLock_->release();
    }
    // attempts_ is not cleared, so later cancels and runs cancel the old directors again.
    for (const JConnectDirectorPtr& attempt : attempts_) {
        attempt->cancel();
    }
    if (periodicTask_ != nullptr) {
        runScheduler_->removeTask(periodicTask_);
        periodicTask_.reset();
    }
    // Both timers are disarmed here, and cancel precedes every failure report, so no time-out
    // fires after a run has ended.
    cancelMinTimeout();
    cancelTimeout();
}

}  // namespace sockets::jinet
