// An authorised request whose body is handed to the caller as it arrives: the caller's
// IHttpPushStreamDownload handle, and the IHttpPushStreamDownloadListener that hears each inner
// client push stream through its shim. A refused answer is judged before the caller hears it (a
// rejected token is renewed and the download sent again); the head, the pieces and the end of an
// accepted answer are passed on as they come. The caller hears one outcome, after the head and
// pieces of an accepted answer. Ownership and threads as HttpAuthClientRequestBase; the caller's
// listener is never called under the request's mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/oauth/session/HttpAuthClientRequestKind.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class HttpAuthClientPushStreamDownloadRequest
    : public HttpAuthClientRequestKind<HttpAuthClientPushStreamDownloadRequest, IHttpPushStreamDownload,
                                       IHttpPushStreamDownloadListener> {
public:
    class HttpPushStreamDownloadListenerShim;

    // As HttpAuthClientRequestKind.
    using HttpAuthClientRequestKind::HttpAuthClientRequestKind;

    // A client push stream of the inner session.
    void createInnerRequest() override;

    // Each passes the event on unless cancelled, judging a refused answer first; 2000, but for a
    // body chunk the caller's answer, so that its failure stops the download.
    QDResult onResponseHeaders(const HttpResponse& response) override;
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override;
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    QDResult onDownloadSuccess() override;
};

// Hands the inner download's events to its request while the request exists; 2035 without text
// once it has gone. Owned by the inner download.
class HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim
    : public IHttpPushStreamDownloadListener {
public:
    HttpPushStreamDownloadListenerShim(IHttpPushStreamDownloadListener* face,
                                       std::weak_ptr<HttpAuthClientPushStreamDownloadRequest> request);

    QDResult onResponseHeaders(const HttpResponse& response) override;
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override;
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    QDResult onDownloadSuccess() override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const httpclient::HttpListenerForwarder<IHttpPushStreamDownloadListener,
                                            HttpAuthClientPushStreamDownloadRequest>
        forwarder_;
};

}  // namespace comm::http::auth
