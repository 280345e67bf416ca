/*
 * Runs a queued HTTP download on its request host. startOnHost adds cookies and sends. The
 * response head then picks one of two paths. An accepted status (200, 203, 206) is pushed through
 * an HttpResponseBodyPushSubmitter to a subclass's body writer, and the body gate holds the writer
 * until the headers task has run. Any other status is collected in memory for the refused task.
 * Every ending path calls stopPush, which stops the submitter, closes the gate and releases the
 * writer. It then hands the host a task that is null once cancelled: finishRequest after a
 * completed response, dropRequest after a failure.
 */
#include "comm/http/HttpsPushStreamDownloadRequestBase.h"

#include <new>
#include <utility>

#include "comm/http/IHttpRequestHost.h"
#include "comm/http/IHttpRequestQueueHost.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

namespace {

constexpr int32_t kPushProbeMethodHead = 4;
// Passed to the gate's wait, so pass has no time bound and relies on open or close being called.
constexpr uint32_t kForever = 0xFFFFFFFF;

// Only these statuses carry a body worth pushing; 201, 204 and every other are refused.
bool isAccepted(int32_t status) {
    // For example, a 204 response goes down the refused path, and its body is collected up to
    // bodyLimit_.
    return status == 200 || status == 203 || status == 206;
}

}  // namespace

// Manual reset: once set by open or close, every later pass returns at once.
HttpsPushStreamDownloadRequestBase::BodyGate::BodyGate() : decided_(nullptr, QDEvent::kManualReset, 0) {}

void HttpsPushStreamDownloadRequestBase::BodyGate::open() {
    qdReportResultIfError(QDLogLevel::eError, decided_.set(), QD_LOCATION);
}

void HttpsPushStreamDownloadRequestBase::BodyGate::close() {
    // Stored before the event is set, so a writer woken by close already reads closed.
    closed_.store(true);
    open();
}

bool HttpsPushStreamDownloadRequestBase::BodyGate::pass() {
    qdReportResultIfError(QDLogLevel::eError, decided_.wait(kForever), QD_LOCATION);
    return !closed_.load();
}

HttpsPushStreamDownloadRequestBase::HttpsPushStreamDownloadRequestBase(
    const HttpRequest& request, IHttpBodyUploadInternalPtr upload, uint32_t timeoutMs,
    std::shared_ptr<HttpCookieManager> jar, sockets::jscheduler::ISchedulerClockPtr clock,
    uint64_t bodyLimitBytes)
    : HttpsQueuedRequestBase(timeoutMs, std::move(clock)),
      request_(request),
      upload_(std::move(upload)),
      bodyLimit_(bodyLimitBytes),
      bodyGate_(std::make_shared<BodyGate>()),
      cookies_(std::move(jar), 1) {}

HttpsPushStreamDownloadRequestBase::~HttpsPushStreamDownloadRequestBase() {
    bodyGate_->close();
}

void HttpsPushStreamDownloadRequestBase::startOnHost(sockets::jscheduler::IScheduler* scheduler,
                                                     IHttpRequestHost* host) {
    // The host may let go of its last hold on the request while the lock below is held.
    const auto self = shared_from_this();
    scheduler_ = scheduler;
    host_ = host;
    pushing_ = false;
    cookies_.addCookieHeader(request_);
    // Held across the hand-over, so a cancel either comes first and nothing is sent, or after.
    QDMutexLock lock(mutex());
    if (isCancelled()) {
        host_->finishRequest(nullptr);
        return;
    }
    host_->sendRequest(request_, upload_, timeoutMs());
}

void HttpsPushStreamDownloadRequestBase::onResponseHeaders(HttpResponse response) {
    cookies_.storeResponseCookies(response);
    response_ = std::move(response);
    if (isAccepted(response_.statusCode)) {
        // A cancel that came before the push began drops the exchange with no task.
        if (isCancelled()) {
            host_->dropRequest(nullptr);
            return;
        }
        const QDResult begun = beginPush();
        if (begun._isQDResultError()) {
            // Closes the gate and releases the writer before the failure is handed over.
            stopPush();
            failOnResponse(QD_ERROR_RETURNED(begun));
        }
        return;
    }
    pushing_ = false;
    try {
        // A failed allocation leaves bodyCollector_ null, which onBodyAvailable and onComplete
        // then skip.
        bodyCollector_ = std::make_unique<HttpResponseBodyCollector>(bodyLimit_);
    } catch (const std::bad_alloc&) {
        failOnResponse(QD_ERROR_OCCURRED(QDError::eNoMemory));
        return;
    }
    // Tells the collector whether the request was a HEAD.
    const QDResult begun = bodyCollector_->begin(request_.method == kPushProbeMethodHead, response_, this);
    if (begun._isQDResultError()) {
        failOnResponse(QD_ERROR_RETURNED(begun));
    }
}

void HttpsPushStreamDownloadRequestBase::onBodyAvailable() {
    if (pushing_) {
        if (pushSubmitter_ != nullptr) {
            pushSubmitter_->pumpAll();
        }
        return;
    }
    if (bodyCollector_ == nullptr) {
        return;
    }
    const QDResult read = bodyCollector_->readAvailable();
    if (read._isQDResultError()) {
        failOnResponse(QD_ERROR_RETURNED(read));
    }
}

void HttpsPushStreamDownloadRequestBase::onComplete() {
    if (pushing_) {
        if (pushSubmitter_ != nullptr) {
            pushSubmitter_->noteEndOfBody();
        }
        return;
    }
    QDTaskPtr task;
    {
        QDMutexLock lock(mutex());
        // The check and the task are made under the mutex, so a concurrent cancel either prevents
        // the task or comes after it.
        if (!isCancelled() && bodyCollector_ != nullptr) {
            bodyCollector_->finish();
            task = createRefusedTask(bodyCollector_->getBody());
        }
    }
    // A null task here means the request finished without telling the listener.
    host_->finishRequest(task);
}

void HttpsPushStreamDownloadRequestBase::onFailure(const QDResult& failure) {
    if (pushing_) {
        stopPush();
    }
    host_->finishRequest(failureTaskUnlessCancelled(failure));
}

void HttpsPushStreamDownloadRequestBase::abort(QDTaskPtr& failureTask) {
    failureTask.reset();
    // Every caller hears one outcome: a request that never reached a host has no other way to.
    if (host_ == nullptr) {
        failureTask = failureTaskUnlessCancelled(agentShutDown());
        return;
    }
    // When not pushing, nothing is done and the response ends through the host's usual reports.
    if (pushing_) {
        stopPush();
        host_->dropRequest(nullptr);
    }
}

void HttpsPushStreamDownloadRequestBase::detachFromHost() {
    if (pushing_) {
        stopPush();
    }
    host_->dropRequest(failureTaskUnlessCancelled(agentShutDown()));
}

QDResult HttpsPushStreamDownloadRequestBase::readBody(uint8_t* buffer, uint64_t size, uint64_t* got) {
    // Before startOnHost there is no host to read from, so this is a state error.
    QD_CHECK_STATE(host_ != nullptr);
    return host_->readBody(buffer, size, got);
}

void HttpsPushStreamDownloadRequestBase::onPushComplete() {
    // The flag alone: the success is never made after a cancel that the writer could see. It is made
    // before the writer is released, so that it can take over what the writer wrote.
    const QDTaskPtr task = isCancelled() ? nullptr : createSuccessTask();
    // Stopped only after the success task exists, since releaseBodyWriter may depend on it.
    stopPush();
    host_->finishRequest(task);
}

void HttpsPushStreamDownloadRequestBase::onPushFailure(const QDResult& failure) {
    stopPush();
    // Dropped rather than finished, since a write failure leaves the rest of the body unread on
    // the connection.
    host_->dropRequest(failureTaskUnlessCancelled(failure));
}

QDResult HttpsPushStreamDownloadRequestBase::cancelDownload() {
    // Closed first: a writer waiting at the gate must not deliver to a listener that cancelled.
    bodyGate_->close();
    return withdraw();
}

void HttpsPushStreamDownloadRequestBase::failOnResponse(const QDResult& failure) {
    host_->dropRequest(failureTaskUnlessCancelled(failure));
}

QDResult HttpsPushStreamDownloadRequestBase::beginPush() {
    // Set first, so the host's later body and completion reports take the push path even if the
    // writer cannot be made.
    pushing_ = true;
    sockets::jscheduler::IAsyncBufferWriterPtr writer;
    QD_RETURN_IF_ERROR(createBodyWriter(writer));
    try {
        pushSubmitter_ = std::make_shared<HttpResponseBodyPushSubmitter>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(pushSubmitter_->initialize(
        writer, std::weak_ptr<IHttpResponseBodyPushListener>(
                    std::static_pointer_cast<IHttpResponseBodyPushListener>(shared_from_this()))));
    const QDTaskPtr headersTask = createResponseHeadersTask();
    if (headersTask != nullptr) {
        host_->runNotifyTask(headersTask);
    } else {
        // Without a headers task nothing else would open the gate, and every write would wait
        // forever.
        bodyGate_->open();
    }
    // Started only after the headers task is queued, so the first write finds a task that will
    // open the gate.
    pushSubmitter_->start(scheduler_, this);
    return QDError::eNoError;
}

void HttpsPushStreamDownloadRequestBase::stopPush() {
    if (pushSubmitter_ != nullptr) {
        pushSubmitter_->stop();
        pushSubmitter_.reset();
    }
    bodyGate_->close();
    // Released last, after the submitter has stopped and the gate has closed, so no write can
    // reach the writer afterwards.
    releaseBodyWriter();
}

}  // namespace comm::http
