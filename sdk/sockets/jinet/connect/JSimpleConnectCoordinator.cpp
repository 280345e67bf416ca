/*
 * Connects to a single target under one overall time-out. start arms the time-out, makes a single
 * director and starts one attempt. Either a failed attempt or the overall time-out cancels the
 * director and the time-out and reports one failure. A per-attempt time-out is only logged.
 */
#include "sockets/jinet/connect/JSimpleConnectCoordinator.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

// A failed allocation gives eNoMemory and leaves out untouched.
QDResult JSimpleConnectCoordinator::create(std::shared_ptr<JSimpleConnectCoordinator>& out) {
    std::shared_ptr<JSimpleConnectCoordinator> made(new (std::nothrow) JSimpleConnectCoordinator());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

QDString JSimpleConnectCoordinator::describeTarget() const {
    // With no target the description is empty.
    return target_ != nullptr ? target_->getDescription() : QDString();
}

void JSimpleConnectCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    startTimeout(scheduler, timeoutMs);
    // handleTimeout reads this flag to tell a run that reached start from one that never did.
    started_ = true;
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sStart connect to %s", logPrefix_.c_str(),
                  describeTarget().c_str());
    JConnectDirectorPtr director;
    const QDResult made = JConnectDirector::create(director);
    if (made._isQDResultError()) {
        // The run ends here: its time-out must not report again.
        cancelTimeout();
        // No director was kept, so nothing else needs to stop.
        reportFailure(made.getCode(), made, -1);
        return;
    }
    director_ = director;
    // The one target goes in at index 0.
    director->init(target_, 0, serverId_);
    director->setLogging(false, logPrefix_);
    // The attempt gets the time left of the overall time-out armed above.
    startAttempt(director, scheduler, getRemainingTime());
}

void JSimpleConnectCoordinator::cancel() {
    if (director_ != nullptr) {
        director_->cancel();
    }
    cancelTimeout();
}

void JSimpleConnectCoordinator::handleConnectFailed(uint32_t /*index*/, const QDResult& cause) {
    cause.logDebug("%sConnect to %s failed", logPrefix_.c_str(), describeTarget().c_str());
    // The director and the time-out stop before the report, so the time-out cannot report a second
    // time.
    cancel();
    reportFailure(QDNetworkError::eConnectError, cause, 0);
}

void JSimpleConnectCoordinator::handleConnectTimeout(uint32_t /*index*/) {
    // The run goes on until the attempt fails or the overall time-out fires.
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sConnect timeout for %s", logPrefix_.c_str(),
                  describeTarget().c_str());
}

void JSimpleConnectCoordinator::handleTimeout() {
    const char* line = started_ ? "%sConnect timeout" : "%sNo connection";
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, line, logPrefix_.c_str());
    cancel();
    // The result carries the same line and prefix that were logged.
    reportFailure(QDError::eTimeout, QDResult(QDError::eTimeout, line, logPrefix_.c_str()), -1);
}

}  // namespace sockets::jinet
