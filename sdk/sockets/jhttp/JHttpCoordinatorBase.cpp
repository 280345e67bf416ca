#include "sockets/jhttp/JHttpCoordinatorBase.h"

#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JHttpStageReadResponseHeaders.h"
#include "sockets/jhttp/JHttpStageSendRequest.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

template <typename T>
QDResult makeStage(std::shared_ptr<T>& out) {
    // The object and its count in one allocation; a failed one answers 2004 rather than throwing.
    try {
        out = std::make_shared<T>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

// A stage of the last exchange stays for the next one only when it is reusable and nobody else
// holds it (none of its calls is under way); any other is let go here, as the director lets go of
// it, so that one still running stops watching the connection and its time-out at that moment.
template <typename T>
void dropUnlessReusable(std::shared_ptr<T>& stage) {
    if (stage != nullptr && (stage.use_count() != 1 || !stage->isReusable())) {
        stage.reset();
    }
}

// The stage for the next exchange: the last one's, reset, when it may serve again, otherwise a new
// one.
template <typename T>
QDResult takeStage(std::shared_ptr<T>& stage) {
    dropUnlessReusable(stage);
    if (stage == nullptr) {
        return makeStage(stage);
    }
    stage->reset();
    return QDError::eNoError;
}

}  // namespace

JHttpCoordinatorBase::JHttpCoordinatorBase(const JStageDirectorPtr& director) : director_(director) {}

JHttpCoordinatorBase::~JHttpCoordinatorBase() = default;

void JHttpCoordinatorBase::cancel() {
    cancelTimeout();
    director_->cancel();
}

void JHttpCoordinatorBase::onStagesFailed(QDResult result) {
    _fail(std::move(result));
}

void JHttpCoordinatorBase::onStagesCancelled() {}

void JHttpCoordinatorBase::onStagesAborted() {
    cancelTimeout();
    listener_->handleHttpCancelled();
}

void JHttpCoordinatorBase::handleResponse(const JHttpResponse& response) {
    response_ = response;
}

void JHttpCoordinatorBase::_onTimeout() {
    director_->cancel();
    listener_->handleHttpCancelled();
}

void JHttpCoordinatorBase::_prepareStart(IScheduler* scheduler, uint32_t timeoutMs) {
    QD_REQUIRE(listener_ != nullptr);
    startTimeout(scheduler, timeoutMs);
    director_->clearStages();
    dropUnlessReusable(send_);
    dropUnlessReusable(head_);
}

QDResult JHttpCoordinatorBase::_addSendReceiveStages() {
    // The connection of an earlier answer carries this exchange only when that answer allows it;
    // otherwise the manager opens a new one, and whatever the old one still holds is never read.
    // Asked first, since it answers no for a response without a connection: a kept connection then
    // costs no reference taken to it here.
    if (!response_.mayReuseConnection()) {
        if (const jscheduler::JSocketPtr last = response_.getSocket()) {
            JHttpUtil::closeConnection(socketManager_.get(), *last);
        }
    }
    // A failure from here on reports the empty response, not the one of an earlier start.
    response_ = JHttpResponse();
    if (request_.getMethod().getLength() == 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "%s missing method in HTTP request, default to GET", __PRETTY_FUNCTION__);
        request_.setMethod("GET");
    }
    if (policy_ != nullptr) {
        policy_->applyTo(request_);
    }
    _completeRequest(request_);
    QD_CHECK_STATE(socketManager_ != nullptr);

    QD_RETURN_IF_ERROR(takeStage(send_));
    QD_RETURN_IF_ERROR(send_->initialize(request_));
    send_->setSocketManager(socketManager_);
    send_->setIoTimeout(ioTimeout_);
    director_->addStage(send_);

    QD_RETURN_IF_ERROR(takeStage(head_));
    head_->setRequest(request_);
    head_->setResponseListener(this);
    head_->setSocketManager(socketManager_);
    head_->setIoTimeout(ioTimeout_);
    director_->addStage(head_);
    return QDError::eNoError;
}

void JHttpCoordinatorBase::_fail(QDResult result) {
    if (socketManager_ != nullptr) {
        socketManager_->abort();
    }
    response_.setSocket(nullptr);
    cancelTimeout();
    director_->cancel();
    listener_->handleHttpFailed(result, response_);
}

void JHttpCoordinatorBase::_failWithHttpStatus() {
    cancelTimeout();
    _fail(QDResult(QDNetworkError::eHTTPError, "HTTP request failed: %u %s", response_.getStatusCode(),
                   response_.getReasonPhrase().c_str()));
}

}  // namespace sockets::jhttp
