/*
 * Drives two stages in turn: start runs the pre-data stage, its completion sets bodyPhase_ and
 * starts the body stage, and the body stage's completion, any failure or cancellation, or the
 * overall time-out ends the run. running_ gates every stage callback, so reports arriving after
 * cancel, a time-out or a restart are dropped. endRun stops the timer and clears running_ before
 * the flavour's notification, so a listener that restarts or drops the coordinator finds the run
 * already finished.
 */
#include "sockets/jhttp/JHttpDataCoordinatorBase.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jhttp {

JHttpDataCoordinatorBase::JHttpDataCoordinatorBase(JHttpPreDataStageBasePtr preDataStage,
                                                   JHttpStageReadBodyBasePtr bodyStage)
    : preDataStage_(std::move(preDataStage)), bodyStage_(std::move(bodyStage)) {
    QD_REQUIRE(preDataStage_ != nullptr && bodyStage_ != nullptr);
}

JHttpDataCoordinatorBase::~JHttpDataCoordinatorBase() = default;

void JHttpDataCoordinatorBase::setSocketManager(const jscheduler::ISocketConnectManagerPtr& manager) {
    preDataStage_->setSocketManager(manager);
    bodyStage_->setSocketManager(manager);
}

void JHttpDataCoordinatorBase::setIoTimeout(uint32_t ms) {
    preDataStage_->setIoTimeout(ms);
    bodyStage_->setIoTimeout(ms);
}

void JHttpDataCoordinatorBase::start(IScheduler* scheduler, uint32_t timeoutMs) {
    if (running_) {
        // A run still under way ends silently, or its stage (its inactivity time-out, its watch of
        // the connection) would end the new run.
        running_ = false;
        currentStage().cancel();
    }
    startTimeout(scheduler, timeoutMs);
    running_ = true;
    bodyPhase_ = false;
    preDataStage_->start(scheduler);
}

void JHttpDataCoordinatorBase::cancel() {
    cancelTimeout();
    if (running_) {
        running_ = false;
        currentStage().cancel();
    }
    // Done even when no run is under way, so a finished run's connection is let go too.
    response_.setSocket(nullptr);
}

void JHttpDataCoordinatorBase::reset() {
    response_.setSocket(nullptr);
    preDataStage_->releaseSocket();
    bodyStage_->releaseSocket();
}

void JHttpDataCoordinatorBase::onStageStarted() {}

void JHttpDataCoordinatorBase::onStageCompleted() {
    if (!running_) {
        return;
    }
    // Both stages report completion here; bodyPhase_ tells the head's end from the body's.
    if (bodyPhase_) {
        endRun();
        _notifyCompleted();
        return;
    }
    if (!keepTimerForBody_) {
        cancelTimeout();
    }
    // Set before the body stage starts, so currentStage names it if the run is cancelled or times
    // out from here on.
    bodyPhase_ = true;
    bodyStage_->start(scheduler_);
}

void JHttpDataCoordinatorBase::onStageFailed(QDResult result) {
    if (!running_) {
        return;
    }
    endRun();
    _notifyFailed(result);
}

void JHttpDataCoordinatorBase::onStageCancelled() {
    if (!running_) {
        return;
    }
    endRun();
    _notifyCancelled();
}

uint32_t JHttpDataCoordinatorBase::getRemainingTime() {
    return JTimeoutHelperT::getRemainingTime();
}

void JHttpDataCoordinatorBase::getStageProgress(uint32_t& index, uint32_t& count) {
    // While the head is read this gives 0 of 2; once the body stage starts it gives 1, which stays
    // until the next start.
    index = bodyPhase_ ? 1 : 0;
    count = 2;
}

void JHttpDataCoordinatorBase::handleResponse(const JHttpResponse& response) {
    response_ = response;
}

void JHttpDataCoordinatorBase::handleTrailers(const JHttpHeaderList& trailers) {
    JHttpHeaderList& headers = response_.getHeaders();
    // Appended after the head's fields, so a trailer X-Check: 1 becomes the response's last field.
    headers.insert(headers.end(), trailers.begin(), trailers.end());
}

void JHttpDataCoordinatorBase::_initStages() {
    preDataStage_->setResponseListener(bodyStage_.get());
    bodyStage_->setResponseListener(this);
    // The stages hold their host weakly, so they never keep the coordinator alive; this needs the
    // shared owner to exist already.
    const std::weak_ptr<IStageHost> host = jscheduler::weakSelfAs<IStageHost>(*this, this);
    preDataStage_->setHost(host);
    bodyStage_->setHost(host);
}

void JHttpDataCoordinatorBase::_onTimeout() {
    if (!running_) {
        return;
    }
    // Cleared before the cancel, so any cancelled report from the stage is dropped by
    // onStageCancelled and the listener hears cancelled once.
    running_ = false;
    currentStage().cancel();
    _notifyCancelled();
}

void JHttpDataCoordinatorBase::endRun() {
    cancelTimeout();
    running_ = false;
}

jscheduler::IStage& JHttpDataCoordinatorBase::currentStage() const {
    if (bodyPhase_) {
        return *bodyStage_;
    }
    return *preDataStage_;
}

}  // namespace sockets::jhttp
