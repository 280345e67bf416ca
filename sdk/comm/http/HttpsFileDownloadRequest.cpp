/*
 * Writes an accepted body through a writer chosen by the request method: one that drains the body
 * for HEAD, otherwise a file writer kept until the download ends. The success task first commits
 * that file and becomes a failure task when the commit fails; releaseBodyWriter discards whatever
 * was not committed.
 */
#include "comm/http/HttpsFileDownloadRequest.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JAsyncBufferDummyWriter.h"

namespace comm::http {

namespace {

// The method value that selects the draining writer; the tests send HEAD with it.
constexpr int32_t kFileProbeMethodHead = 4;

}  // namespace

HttpsFileDownloadRequest::SuccessNotifyTask::SuccessNotifyTask(IHttpFileDownloadListenerPtr listener,
                                                               const HttpResponse& response)
    : HttpListenerNotifyTask("HttpsFileDownloadSuccess", std::move(listener),
                             [response](Listener& heard) { return heard.onDownloadSuccess(response); }) {}

HttpsFileDownloadRequest::HttpsFileDownloadRequest(
    const HttpRequest& request, IHttpBodyUploadInternalPtr upload, uint32_t timeoutMs,
    std::shared_ptr<HttpCookieManager> jar, const QDString& filePath, IHttpFileDownloadListenerPtr listener,
    sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes)
    : HttpsDownloadRequestT(request, std::move(upload), timeoutMs, std::move(jar), std::move(listener),
                            std::move(clock), bodyLimitBytes, "HttpsFileDownloadRefused",
                            "HttpsFileDownloadFailure"),
      filePath_(filePath) {}

QDResult HttpsFileDownloadRequest::createBodyWriter(sockets::jscheduler::IAsyncBufferWriterPtr& writer) {
    try {
        if (request().method == kFileProbeMethodHead) {
            writer = std::make_shared<sockets::jscheduler::JAsyncBufferDummyWriter>();
            return QDError::eNoError;
        }
        auto file = std::make_shared<sockets::jscheduler::JAsyncBufferFileWriter>();
        // When opening fails, neither fileWriter_ nor writer is set.
        QD_RETURN_IF_ERROR(file->open(filePath_));
        // Kept only for a file, so a HEAD download leaves it empty and neither commit nor discard
        // runs.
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
            return createFailureTask(QD_ERROR_RETURNED(committed));
        }
    }
    return makeNotifyTask<SuccessNotifyTask>(listener(), response());
}

void HttpsFileDownloadRequest::releaseBodyWriter() {
    if (fileWriter_ != nullptr) {
        fileWriter_->discard();
        // Reset so that a later call finds nothing to discard.
        fileWriter_.reset();
    }
}

}  // namespace comm::http
