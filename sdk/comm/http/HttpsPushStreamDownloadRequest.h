// A push-stream download: an accepted response's head goes to the caller's listener, then every
// piece of its body as it arrives (onBodyChunk on the body submitter's worker, in body order, at
// most 4096 bytes each), then the success or the failure; a refused response goes to
// onDownloadRefused with its whole body. The head, the outcome and the refusal come as notify tasks
// on the session's "Notify" worker; the first piece waits until the head has been heard.
// Ownership and threads as HttpsPushStreamDownloadRequestBase; holds the listener through its base.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpListenerNotifyTask.h"
#include "comm/http/HttpsDownloadRequestT.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDCallGate.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"

namespace comm::http {

class HttpsPushStreamDownloadRequest
    : public HttpsDownloadRequestT<IHttpPushStreamDownloadListener, IHttpPushStreamDownload> {
public:
    using Listener = IHttpPushStreamDownloadListener;

    // "HttpsPushStreamResponseHeaders": the head to onResponseHeaders, then the gate opens.
    class ResponseHeadersNotifyTask : public HttpListenerNotifyTask<Listener> {
    public:
        ResponseHeadersNotifyTask(IHttpPushStreamDownloadListenerPtr listener, const HttpResponse& response,
                                  BodyGatePtr gate);
    };
    // "HttpsPushStreamDownloadSuccess": onDownloadSuccess.
    class SuccessNotifyTask : public HttpListenerNotifyTask<Listener> {
    public:
        explicit SuccessNotifyTask(IHttpPushStreamDownloadListenerPtr listener);
    };
    // Hands each written buffer to the listener's onBodyChunk, once the gate lets it, through the
    // session's gate of body chunks.
    class ResponseBodyWriter : public sockets::jscheduler::IAsyncBufferWriter {
    public:
        ResponseBodyWriter(IHttpPushStreamDownloadListenerPtr listener, BodyGatePtr gate,
                           std::shared_ptr<QDCallGate> sessionCalls);
        // The payload, copied, to onBodyChunk: on its success the whole payload is written and
        // consumed; otherwise nothing is, and its failure is returned (the download fails with it).
        // 2028 once either gate turned the write away; 2004 when the copy cannot be made.
        QDResult write(const sockets::jscheduler::JAsyncBufferPtr& buffer, uint64_t* written) override;

    private:
        const IHttpPushStreamDownloadListenerPtr listener_;  // never empty
        const BodyGatePtr gate_;                             // never empty
        const std::shared_ptr<QDCallGate> sessionCalls_;     // never empty; closed by the session's shutdown
    };

    // As the base; listener must not be empty; sessionCalls is the session's gate of body chunks.
    HttpsPushStreamDownloadRequest(const HttpRequest& request, IHttpBodyUploadInternalPtr upload,
                                   uint32_t timeoutMs, std::shared_ptr<HttpCookieManager> jar,
                                   IHttpPushStreamDownloadListenerPtr listener,
                                   sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes,
                                   std::shared_ptr<QDCallGate> sessionCalls);

protected:
    QDResult createBodyWriter(sockets::jscheduler::IAsyncBufferWriterPtr& writer) override;
    QDTaskPtr createResponseHeadersTask() override;
    QDTaskPtr createSuccessTask() override;

private:
    const std::shared_ptr<QDCallGate> sessionCalls_;  // never empty
};

}  // namespace comm::http
