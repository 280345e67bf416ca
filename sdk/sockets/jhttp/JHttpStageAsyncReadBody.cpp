#include "sockets/jhttp/JHttpStageAsyncReadBody.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jhttp {

namespace {

// The task of the slot when nothing else holds it any more (no queue, no run under way), else a new
// one: a body read on a kept-alive connection then posts the same two tasks every time.
template <class Task>
bool reuseOrMakeTask(std::shared_ptr<Task>& slot, JHttpStageAsyncReadBody& stage) {
    if (slot != nullptr && slot.use_count() == 1) {
        return true;
    }
    try {
        slot = std::make_shared<Task>(
            std::static_pointer_cast<JHttpStageAsyncReadBody>(stage.shared_from_this()));
    } catch (const std::bad_alloc&) {
        slot.reset();
        return false;
    }
    return true;
}

}  // namespace

// Tells the body listener that data waits; holds the stage weakly.
class JHttpStageAsyncReadBody::JNotifyDataAvailableTask : public jscheduler::ISchedulerTask {
public:
    explicit JNotifyDataAvailableTask(std::weak_ptr<JHttpStageAsyncReadBody> stage)
        : stage_(std::move(stage)) {}
    JNotifyDataAvailableTask(const JNotifyDataAvailableTask&) = delete;
    JNotifyDataAvailableTask& operator=(const JNotifyDataAvailableTask&) = delete;

    void executeTask(jscheduler::IScheduler* /*scheduler*/) override {
        if (const std::shared_ptr<JHttpStageAsyncReadBody> stage = stage_.lock()) {
            stage->runDataNotification();
        }
    }

private:
    std::weak_ptr<JHttpStageAsyncReadBody> stage_;
};

// Ends the stage with the body's outcome; holds the stage weakly.
class JHttpStageAsyncReadBody::JStageReportTask : public jscheduler::ISchedulerTask {
public:
    explicit JStageReportTask(std::weak_ptr<JHttpStageAsyncReadBody> stage) : stage_(std::move(stage)) {}
    JStageReportTask(const JStageReportTask&) = delete;
    JStageReportTask& operator=(const JStageReportTask&) = delete;

    // The outcome the next run reports.
    void setResult(const QDResult& result) { result_ = result; }

    void executeTask(jscheduler::IScheduler* /*scheduler*/) override {
        // Taken out first: the report may post this task again with another outcome.
        const QDResult result = std::move(result_);
        result_ = QDResult();
        if (const std::shared_ptr<JHttpStageAsyncReadBody> stage = stage_.lock()) {
            stage->runReport(result);
        }
    }

private:
    std::weak_ptr<JHttpStageAsyncReadBody> stage_;
    QDResult result_;  // 2000: the body is complete
};

JHttpStageAsyncReadBody::JHttpStageAsyncReadBody() = default;

// The tasks hold the stage weakly: one still queued when the stage goes finds nothing to call.
JHttpStageAsyncReadBody::~JHttpStageAsyncReadBody() = default;

void JHttpStageAsyncReadBody::cancel() {
    removeTasks();
    JHttpStageReadBodyBase::cancel();
}

void JHttpStageAsyncReadBody::notifyCompleted() {
    endBody();
    JHttpStageReadBodyBase::notifyCompleted();
}

void JHttpStageAsyncReadBody::notifyFailed(QDResult result) {
    endBody();
    JHttpStageReadBodyBase::notifyFailed(std::move(result));
}

void JHttpStageAsyncReadBody::notifyCancelled() {
    endBody();
    JHttpStageReadBodyBase::notifyCancelled();
}

void JHttpStageAsyncReadBody::handleResponse(const JHttpResponse& response) {
    JHttpStageReadBodyBase::handleResponse(response);
    // An empty body ends when the stage starts, with nothing to read.
    completionReported_ = isEmptyBody();
    // A failed exchange hands on its response whether or not one came; the listener hears a head
    // only for one whose status line was read.
    if (bodyListener_ != nullptr && response.getStatusCode() != 0) {
        bodyListener_->handleResponseHeaders(response, this);
    }
}

QDResult JHttpStageAsyncReadBody::readBody(uint8_t* buffer, uint64_t size, uint64_t* got) {
    QD_CHECK_PARAMETER(got != nullptr);
    *got = 0;
    if (size == 0) {
        return QDError::eNoError;
    }
    QD_CHECK_PARAMETER(buffer != nullptr);
    if (completionReported_) {
        return QDResult(QDError::eEnd, "Reading HTTP body already completed", QD_LOCATION);
    }
    if (isCancelled()) {
        return QD_ERROR_OCCURRED(QDError::eUserCanceled);
    }
    if (getSocket() == nullptr) {
        return QDError::eTimeout;
    }

    QDResult result;
    bool finished = false;
    if (isChunked()) {
        result = getChunkedReader().read(buffer, size, got, &finished);
    } else {
        // Never past a Content-Length body's end: what follows is the next response's.
        const uint64_t wanted = isLengthKnown() ? std::min(size, getContentLength() - bytesRead_) : size;
        result = getSocket()->read(buffer, wanted, got);
        finished =
            isLengthKnown() ? bytesRead_ + *got >= getContentLength() : result.getCode() == QDError::eEnd;
    }
    if (result.getCode() == QDError::eTimeout && *got != 0) {
        // Bytes handed out make the read a success, as with the connection's own reads (the
        // decoder may run out of bytes after placing some); a notification announces the rest.
        result = QDError::eNoError;
    }
    bytesRead_ += *got;

    if (finished) {
        if (isChunked()) {
            passTrailersOn();
        }
        markBodyRead();
        reportCompletion(QDError::eNoError);
        return QDError::eNoError;
    }
    if (*got != 0) {
        rearmInactivityTimer();
    }
    if (result.getCode() != QDError::eNoError && result.getCode() != QDError::eTimeout) {
        // The code stays the connection's own (2014 when the peer closed early), so the listener
        // can tell a cut body from other failures.
        const QDResult failure(result, kReadFailed, QD_LOCATION);
        reportCompletion(failure);
        return failure;
    }
    if (*got == size) {
        // The buffer is full: more may wait, so another notification goes out.
        handleReadable();
        return QDError::eNoError;
    }
    const QDResult watched = watchReadable();
    if (watched._isQDResultError()) {
        const QDResult failure = httpFailure(watched, "Failed to register socket for read monitoring");
        reportCompletion(failure);
        return failure;
    }
    return result;
}

void JHttpStageAsyncReadBody::handleReadable() {
    stopWatching();
    if (notifyPosted_) {
        return;
    }
    if (!reuseOrMakeTask(notifyTask_, *this)) {
        reportCompletion(QD_ERROR_RETURNED(QDError::eNoMemory));
        return;
    }
    notifyPosted_ = true;
    getScheduler()->postTask(notifyTask_);
}

void JHttpStageAsyncReadBody::reportCompletion(const QDResult& result) {
    if (completionReported_) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "Completion of receiving HTTP response reported multiple times");
        return;
    }
    completionReported_ = true;
    if (!reuseOrMakeTask(reportTask_, *this)) {
        // Without a task the end cannot be posted; the inactivity or overall time-out ends the run.
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "No memory to report the end of an HTTP body");
        return;
    }
    reportTask_->setResult(result);
    reportPosted_ = true;
    getScheduler()->postTask(reportTask_);
}

void JHttpStageAsyncReadBody::endBody() {
    removeTasks();
    if (!isCancelled()) {
        // However the stage ended, nothing more is read: a read would watch the connection or
        // post tasks for a stage that is over.
        completionReported_ = true;
    }
}

void JHttpStageAsyncReadBody::removeTasks() {
    IScheduler* scheduler = getScheduler();
    if (notifyPosted_) {
        notifyPosted_ = false;
        if (scheduler != nullptr) {
            scheduler->removeTask(notifyTask_);
        }
    }
    if (reportPosted_) {
        reportPosted_ = false;
        if (scheduler != nullptr) {
            scheduler->removeTask(reportTask_);
        }
    }
}

void JHttpStageAsyncReadBody::runDataNotification() {
    notifyPosted_ = false;
    if (!completionReported_ && bodyListener_ != nullptr) {
        bodyListener_->handleBodyDataAvailable();
    }
}

void JHttpStageAsyncReadBody::runReport(const QDResult& result) {
    reportPosted_ = false;
    if (result._isQDResultError()) {
        notifyFailed(result);
    } else {
        notifyCompleted();
    }
}

}  // namespace sockets::jhttp
