#include "comm/http/HttpsFileDownloadRequest.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JAsyncBufferDummyWriter.h"

namespace comm::http {

namespace {

constexpr int32_t kMethodHead = 4;

}  // namespace

HttpsFileDownloadRequest::SuccessNotifyTask::SuccessNotifyTask(IHttpFileDownloadListenerPtr listener,
                                                               const HttpResponse& response)
    : HttpListenerNotifyTask("HttpsFileDownloadSuccess", std::move(listener),
                             [response](Listener& heard) { return heard.onDownloadSuccess(response); }) {}

HttpsFileDownloadRequest::RefusedNotifyTask::RefusedNotifyTask(IHttpFileDownloadListenerPtr listener,
                                                               const HttpResponse& response,
                                                               std::shared_ptr<QDMemStore> body)
    : HttpListenerNotifyTask("HttpsFileDownloadRefused", std::move(listener),
                             [response, body = std::move(body)](Listener& heard) {
                                 return heard.onDownloadRefused(response, *body);
                             }) {}

HttpsFileDownloadRequest::FailureNotifyTask::FailureNotifyTask(IHttpFileDownloadListenerPtr listener,
                                                               const QDResult& failure)
    : HttpListenerNotifyTask("HttpsFileDownloadFailure", std::move(listener),
                             [failure](Listener& heard) { return heard.handleFailure(failure); }) {}

HttpsFileDownloadRequest::HttpsFileDownloadRequest(
    const HttpRequest& request, IHttpBodyUploadInternalPtr upload, uint32_t timeoutMs,
    std::shared_ptr<HttpCookieManager> jar, const QDString& filePath, IHttpFileDownloadListenerPtr listener,
    sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes)
    : HttpsPushStreamDownloadRequestBase(request, std::move(upload), timeoutMs, std::move(jar),
                                         std::move(clock), bodyLimitBytes),
      filePath_(filePath),
      listener_(std::move(listener)) {}

QDResult HttpsFileDownloadRequest::cancel() {
    return cancelDownload();
}

QDResult HttpsFileDownloadRequest::createBodyWriter(sockets::jscheduler::IAsyncBufferWriterPtr& writer) {
    try {
        if (request().method == kMethodHead) {
            writer = std::make_shared<sockets::jscheduler::JAsyncBufferDummyWriter>();
            return QDError::eNoError;
        }
        auto file = std::make_shared<sockets::jscheduler::JAsyncBufferFileWriter>();
        QD_RETURN_IF_ERROR(file->open(filePath_));
        fileWriter_ = file;
        writer = std::move(file);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

QDTaskPtr HttpsFileDownloadRequest::createResponseHeadersTask() {
    return nullptr;
}

QDTaskPtr HttpsFileDownloadRequest::createSuccessTask() {
    if (fileWriter_ != nullptr) {
        // Every piece is written by now: the success is told only of a file that is in place.
        const QDResult committed = fileWriter_->commit();
        if (committed._isQDResultError()) {
            return makeNotifyTask<FailureNotifyTask>(listener_, QD_ERROR_RETURNED(committed));
        }
    }
    return makeNotifyTask<SuccessNotifyTask>(listener_, response());
}

QDTaskPtr HttpsFileDownloadRequest::createRefusedTask(const std::shared_ptr<QDMemStore>& body) {
    return makeNotifyTask<RefusedNotifyTask>(listener_, response(), body);
}

QDTaskPtr HttpsFileDownloadRequest::createFailureTask(const QDResult& failure) {
    return makeNotifyTask<FailureNotifyTask>(listener_, failure);
}

void HttpsFileDownloadRequest::releaseBodyWriter() {
    if (fileWriter_ != nullptr) {
        fileWriter_->discard();
        fileWriter_.reset();
    }
}

}  // namespace comm::http
