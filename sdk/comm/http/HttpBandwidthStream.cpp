/*
 * Connects each direction's grant listener to the scheduler. onGrant, on any thread, stores the
 * clamped rate and sets the task's event. The scheduler then runs GrantNotifyTask, which, if the
 * listener still lives, re-arms it and pushes the rate to the throttle. start arms both listeners
 * before either registration, so each task already waits when the first grant can arrive; stop
 * releases the registrations, then disarms.
 */
#include "comm/http/HttpBandwidthStream.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace comm::http {

HttpBandwidthStream::GrantNotifyTask::GrantNotifyTask(BandwidthGrantListener* listener,
                                                      std::weak_ptr<BandwidthGrantListener> alive)
    : JTriggeredTaskBase("GrantNotifyTask", false), listener_(listener), alive_(std::move(alive)) {}

void HttpBandwidthStream::GrantNotifyTask::executeTask(sockets::jscheduler::IScheduler* /*scheduler*/) {
    // The listener owns the task, so the task may hold it only weakly, or the two would keep each
    // other alive. Locking first keeps the listener alive for the whole call.
    if (const std::shared_ptr<BandwidthGrantListener> alive = alive_.lock()) {
        listener_->applyGrant();
    }
}

HttpBandwidthStream::BandwidthGrantListener::BandwidthGrantListener(
    sockets::jscheduler::IScheduler* scheduler)
    : scheduler_(scheduler) {}

QDResult HttpBandwidthStream::BandwidthGrantListener::create(
    sockets::jscheduler::IScheduler* scheduler, std::shared_ptr<BandwidthGrantListener>& listener) {
    try {
        auto made = std::make_shared<BandwidthGrantListener>(scheduler);
        // The raw pointer and the weak copy must both come from the same shared object. That is
        // why the task is made here and not in the constructor, where no shared pointer to the
        // listener exists yet.
        made->notifyTask_ = std::make_shared<GrantNotifyTask>(made.get(), made);
        listener = std::move(made);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

void HttpBandwidthStream::BandwidthGrantListener::arm() {
    armed_ = true;
    scheduler_->addTriggeredTask(notifyTask_, notifyTask_->getEvent());
}

void HttpBandwidthStream::BandwidthGrantListener::disarm() {
    // The flag makes disarm harmless on a listener never armed or already disarmed, as a second
    // stop or the destructor's stop needs.
    if (armed_) {
        armed_ = false;
        scheduler_->removeTask(notifyTask_);
    }
}

QDResult HttpBandwidthStream::BandwidthGrantListener::onGrant(uint64_t /*unused*/, uint32_t amount) {
    // Computed wide: a 32-bit product would wrap for grants above about 34 million.
    const uint64_t rate = std::min<uint64_t>(uint64_t{amount} * kBytesPerGrantUnit, kMaxRate);
    // Example: 8 units give 1000. 0xFFFFFFFF units give 536870911875, which is clamped to
    // 2147483647, so the cast back to 32 bits loses nothing.
    grantedRate_.store(static_cast<uint32_t>(rate));
    // A failure to set the event is logged, not returned, because the provider ignores the answer;
    // the stored rate then waits for the next grant's run.
    qdReportResultIfError(QDLogLevel::eError, notifyTask_->getEvent()->set(), QD_LOCATION);
    return QDError::eNoError;
}

void HttpBandwidthStream::BandwidthGrantListener::applyGrant() {
    // A run is one-shot: the task waits for the next grant only when armed anew.
    arm();
    if (throttle_ != nullptr) {
        throttle_->setQuota(grantedRate_.load());
    }
}

HttpBandwidthStream::HttpBandwidthStream(sockets::jscheduler::IScheduler* scheduler,
                                         bandwidthapi::IGrantProviderPtr grantProvider)
    : scheduler_(scheduler), grantProvider_(std::move(grantProvider)) {}

HttpBandwidthStream::~HttpBandwidthStream() {
    stop();
}

QDResult HttpBandwidthStream::initialize(uint32_t commonParam, uint32_t receiveParam, uint32_t sendParam) {
    commonParam_ = commonParam;
    receiveParam_ = receiveParam;
    sendParam_ = sendParam;
    QD_RETURN_IF_ERROR(BandwidthGrantListener::create(scheduler_, sendListener_));
    QD_RETURN_IF_ERROR(BandwidthGrantListener::create(scheduler_, receiveListener_));
    return QDError::eNoError;
}

void HttpBandwidthStream::setSendThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) {
    sendListener_->setThrottle(throttle);
}

void HttpBandwidthStream::setReceiveThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) {
    receiveListener_->setThrottle(throttle);
}

QDResult HttpBandwidthStream::start() {
    sendListener_->arm();
    receiveListener_->arm();
    // If sending is refused, nothing is registered. If receiving is refused, sendGrantId_ stays
    // set and both listeners stay armed until stop.
    QD_RETURN_IF_ERROR(registerDirection(bandwidthapi::BandwidthGrantRequest::kSending, sendParam_,
                                         sendListener_, sendGrantId_));
    QD_RETURN_IF_ERROR(registerDirection(bandwidthapi::BandwidthGrantRequest::kReceiving, receiveParam_,
                                         receiveListener_, receiveGrantId_));
    started_ = true;
    return QDError::eNoError;
}

void HttpBandwidthStream::stop() {
    for (uint32_t* grantId : {&sendGrantId_, &receiveGrantId_}) {
        // Zero means not registered, which is why the identifier is reset after release: a second
        // stop releases nothing.
        if (*grantId != 0) {
            // The registration ends on our side whatever the provider answers.
            qdReportResultIfError(QDLogLevel::eWarning, grantProvider_->releaseGrant(*grantId), QD_LOCATION);
            *grantId = 0;
        }
    }
    for (const auto& listener : {sendListener_, receiveListener_}) {
        // Null when initialize failed or never ran, as the destructor's stop may find.
        if (listener != nullptr) {
            listener->disarm();
        }
    }
    started_ = false;
}

QDResult HttpBandwidthStream::registerDirection(uint32_t direction, uint32_t directionParam,
                                                const std::shared_ptr<BandwidthGrantListener>& listener,
                                                uint32_t& grantId) {
    // The other fields keep their defaults: reserved 0, both limits kNoLimit and both flags 0.
    bandwidthapi::BandwidthGrantRequest request;
    request.direction = direction;
    request.commonParam = commonParam_;
    request.directionParam = directionParam;
    QD_RETURN_IF_ERROR(grantProvider_->requestGrant(request, grantId, listener));
    return QDError::eNoError;
}

}  // namespace comm::http
