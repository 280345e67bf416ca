/*
 * Runs one HTTP exchange on a request host and reports its outcome to the listener through a
 * notify task. startOnHost adds cookies and sends. onResponseHeaders stores the response cookies
 * and starts the body collector, which pulls bytes back through readBody, and onBodyAvailable
 * drains what has arrived. The end goes to the host: onComplete and onFailure use finishRequest,
 * while failures during the response and detachFromHost use dropRequest. Outcome tasks come from
 * failureTaskUnlessCancelled, or from a cancelled check under the mutex, so a cancelled request
 * hands over a null task.
 */
#include "comm/http/HttpsExchangeRequest.h"

#include <utility>

#include "comm/http/IHttpRequestHost.h"
#include "comm/http/IHttpRequestQueueHost.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

namespace {

constexpr int32_t kMethodHead = 4;

}  // namespace

// The task holds its own listener, response and body, so it can run on the notify worker without
// reaching back into the request.
HttpsExchangeRequest::SuccessNotifyTask::SuccessNotifyTask(IHttpExchangeListenerPtr listener,
                                                           HttpResponse response,
                                                           std::shared_ptr<QDMemStore> body)
    : QDTask("HttpsExchangeSuccess", 0),
      listener_(std::move(listener)),
      response_(std::move(response)),
      body_(std::move(body)) {}

QDResult HttpsExchangeRequest::SuccessNotifyTask::run(QDThread* /*thread*/) {
    // The listener's answer is its own business.
    (void)listener_->onExchangeSuccess(response_, *body_);
    return QDError::eNoError;
}

HttpsExchangeRequest::FailureNotifyTask::FailureNotifyTask(IHttpExchangeListenerPtr listener,
                                                           const QDResult& failure)
    : QDTask("HttpsExchangeFailure", 0), listener_(std::move(listener)), failure_(failure) {}

QDResult HttpsExchangeRequest::FailureNotifyTask::run(QDThread* /*thread*/) {
    (void)listener_->handleFailure(failure_);
    return QDError::eNoError;
}

HttpsExchangeRequest::HttpsExchangeRequest(const HttpRequest& request, IHttpBodyUploadInternalPtr upload,
                                           uint32_t timeoutMs, std::shared_ptr<HttpCookieManager> jar,
                                           IHttpExchangeListenerPtr listener,
                                           sockets::jscheduler::ISchedulerClockPtr clock,
                                           uint64_t bodyLimitBytes)
    : HttpsQueuedRequestBase(timeoutMs, std::move(clock)),
      request_(request),
      upload_(std::move(upload)),
      listener_(std::move(listener)),
      cookies_(std::move(jar), 1),
      collector_(bodyLimitBytes) {}

QDResult HttpsExchangeRequest::cancel() {
    return withdraw();
}

void HttpsExchangeRequest::startOnHost(sockets::jscheduler::IScheduler* /*scheduler*/,
                                       IHttpRequestHost* host) {
    // host_ is set before the cancelled check so that finishRequest, and any later callback or
    // readBody, can reach the host.
    host_ = host;
    cookies_.addCookieHeader(request_);
    if (isCancelled()) {
        // A null task releases the host while the listener hears nothing; the tests expect
        // "withdrawn" then "finish", with no "send".
        host_->finishRequest(nullptr);
        return;
    }
    host_->sendRequest(request_, upload_, timeoutMs());
}

void HttpsExchangeRequest::onResponseHeaders(HttpResponse response) {
    cookies_.storeResponseCookies(response);
    response_ = std::move(response);
    // this goes to the collector as the body reader, so its reads come back through readBody to
    // the host.
    const QDResult begun = collector_.begin(request_.method == kMethodHead, response_, this);
    if (begun._isQDResultError()) {
        // A refused body goes through dropRequest, not finishRequest, so the host also gives up
        // the connection.
        failOnResponse(QD_ERROR_RETURNED(begun));
    }
}

void HttpsExchangeRequest::onBodyAvailable() {
    const QDResult read = collector_.readAvailable();
    if (read._isQDResultError()) {
        failOnResponse(QD_ERROR_RETURNED(read));
    }
}

void HttpsExchangeRequest::onComplete() {
    QDTaskPtr task;
    {
        // Checking the flag and making the task under one lock orders them against a concurrent
        // cancel. A cancel after this point still lets the task run, and the tests hear "success
        // 404".
        QDMutexLock lock(mutex());
        if (!isCancelled()) {
            collector_.finish();
            // The exchange is over: its response goes to the listener without a copy.
            task = std::make_shared<SuccessNotifyTask>(listener_, std::move(response_), collector_.getBody());
        }
    }
    // finishRequest is called outside the lock; this may be the last call on the object, so
    // nothing after it may touch members.
    host_->finishRequest(task);
}

void HttpsExchangeRequest::onFailure(const QDResult& failure) {
    host_->finishRequest(failureTaskUnlessCancelled(failure));
}

void HttpsExchangeRequest::abort(QDTaskPtr& failureTask) {
    // Cleared first, so a running request hands back no task and its host finishes it on the wire.
    failureTask.reset();
    // Every caller hears one outcome: only a request that never reached a host is left unanswered
    // otherwise.
    if (host_ == nullptr) {
        // Only a queued request gets here; the tests hear it as "failure 2035 HTTP server agent
        // shut down".
        failureTask = failureTaskUnlessCancelled(agentShutDown());
    }
}

void HttpsExchangeRequest::detachFromHost() {
    // A cancelled request is dropped with a null task, which the tests record as a plain "drop".
    host_->dropRequest(failureTaskUnlessCancelled(agentShutDown()));
}

QDResult HttpsExchangeRequest::readBody(uint8_t* buffer, uint64_t size, uint64_t* got) {
    // The reads are valid only after startOnHost has set a host.
    QD_CHECK_STATE(host_ != nullptr);
    return host_->readBody(buffer, size, got);
}

QDTaskPtr HttpsExchangeRequest::createFailureTask(const QDResult& failure) {
    // This is the hook the base uses for its failures; the wait-timeout test gets a task named
    // "HttpsExchangeFailure" carrying 4002.
    return std::make_shared<FailureNotifyTask>(listener_, failure);
}

void HttpsExchangeRequest::failOnResponse(const QDResult& failure) {
    host_->dropRequest(failureTaskUnlessCancelled(failure));
}

}  // namespace comm::http
