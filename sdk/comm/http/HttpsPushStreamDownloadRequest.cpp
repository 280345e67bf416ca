/*
 * Gives a push-stream download its listener notifications and its body writer. The headers task
 * calls onResponseHeaders and then opens the body gate, so the writer's first write waits until
 * the head has been heard. Each write waits at that gate and then enters the session's call gate.
 * It hands the payload to onBodyChunk and consumes the buffer only when the listener succeeds. The
 * success task calls onDownloadSuccess.
 */
#include "comm/http/HttpsPushStreamDownloadRequest.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

HttpsPushStreamDownloadRequest::ResponseHeadersNotifyTask::ResponseHeadersNotifyTask(
    IHttpPushStreamDownloadListenerPtr listener, const HttpResponse& response, BodyGatePtr gate)
    : HttpListenerNotifyTask("HttpsPushStreamResponseHeaders", std::move(listener),
                             [response, gate = std::move(gate)](Listener& heard) {
                                 // The gate opens whatever the listener answers, so a failing head
                                 // handler never leaves the writer blocked.
                                 const QDResult answer = heard.onResponseHeaders(response);
                                 gate->open();
                                 return answer;
                             }) {}

HttpsPushStreamDownloadRequest::SuccessNotifyTask::SuccessNotifyTask(
    IHttpPushStreamDownloadListenerPtr listener)
    : HttpListenerNotifyTask("HttpsPushStreamDownloadSuccess", std::move(listener),
                             [](Listener& heard) { return heard.onDownloadSuccess(); }) {}

HttpsPushStreamDownloadRequest::ResponseBodyWriter::ResponseBodyWriter(
    IHttpPushStreamDownloadListenerPtr listener, BodyGatePtr gate, std::shared_ptr<QDCallGate> sessionCalls)
    : listener_(std::move(listener)), gate_(std::move(gate)), sessionCalls_(std::move(sessionCalls)) {}

QDResult HttpsPushStreamDownloadRequest::ResponseBodyWriter::write(
    const sockets::jscheduler::JAsyncBufferPtr& buffer, uint64_t* written) {
    QD_CHECK_PARAMETER(buffer != nullptr && written != nullptr);
    *written = 0;
    // Blocks until the headers task has run or the gate closes; a closed gate turns the write away
    // before anything is read.
    if (!gate_->pass()) {
        return QD_ERROR_OCCURRED(QDError::eUserCanceled);
    }
    buffer->commitPrefix();
    const uint64_t length = buffer->getDataLength();
    // A piece is as long as its block: a payload that fills the buffer's block is handed over in
    // place, a shorter one as a copy.
    const QDMemBlock& block = buffer->compact();
    QDMemBlock shorter;
    // For example, a 4096-byte block holding 100 bytes gives a 100-byte copy; 4096 bytes of
    // payload hand over the block itself.
    if (block.getSize() != length) {
        QD_RETURN_IF_ERROR(shorter.assign(block.getData(), static_cast<size_t>(length)));
    }
    // The session's shutdown waits for a listener inside the call, and none is called after it.
    if (!sessionCalls_->enter()) {
        return QD_ERROR_OCCURRED(QDError::eUserCanceled);
    }
    // The call runs between enter and leave, so a shutdown that closes the call gate waits for it
    // to return.
    const QDResult answer = listener_->onBodyChunk(block.getSize() == length ? block : shorter);
    sessionCalls_->leave();
    // On a listener failure nothing is consumed and written stays 0.
    if (answer._isQDResultError()) {
        return answer;
    }
    // Consumed only after the listener took the piece, so the buffer and *written agree.
    QD_RETURN_IF_ERROR(buffer->consume(length));
    *written = length;
    return QDError::eNoError;
}

HttpsPushStreamDownloadRequest::HttpsPushStreamDownloadRequest(
    const HttpRequest& request, IHttpBodyUploadInternalPtr upload, uint32_t timeoutMs,
    std::shared_ptr<HttpCookieManager> jar, IHttpPushStreamDownloadListenerPtr listener,
    sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes,
    std::shared_ptr<QDCallGate> sessionCalls)
    : HttpsDownloadRequestT(request, std::move(upload), timeoutMs, std::move(jar), std::move(listener),
                            std::move(clock), bodyLimitBytes, "HttpsPushStreamDownloadRefused",
                            "HttpsPushStreamDownloadFailure"),
      sessionCalls_(std::move(sessionCalls)) {}

QDResult HttpsPushStreamDownloadRequest::createBodyWriter(
    sockets::jscheduler::IAsyncBufferWriterPtr& writer) {
    try {
        // An allocation failure becomes eNoMemory, which beginPush passes up to fail the download.
        writer = std::make_shared<ResponseBodyWriter>(listener(), bodyGate(), sessionCalls_);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

QDTaskPtr HttpsPushStreamDownloadRequest::createResponseHeadersTask() {
    return makeNotifyTask<ResponseHeadersNotifyTask>(listener(), response(), bodyGate());
}

QDTaskPtr HttpsPushStreamDownloadRequest::createSuccessTask() {
    return makeNotifyTask<SuccessNotifyTask>(listener());
}

}  // namespace comm::http
