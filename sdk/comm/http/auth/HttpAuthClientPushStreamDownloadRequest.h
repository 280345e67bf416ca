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
#include "comm/http/auth/HttpAuthClientRequestBase.h"
#include "comm/http/auth/IHttpAuthorizer.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class HttpAuthClientPushStreamDownloadRequest
    : public HttpAuthClientRequestBase,
      public IHttpPushStreamDownload,
      public IHttpPushStreamDownloadListener,
      public std::enable_shared_from_this<HttpAuthClientPushStreamDownloadRequest> {
public:
    class HttpPushStreamDownloadListenerShim;

    // As HttpAuthClientRequestBase; listener, the caller's, must not be empty.
    HttpAuthClientPushStreamDownloadRequest(IHttpAuthorizerPtr authorizer,
                                            httpclient::IHttpClientSessionPtr innerSession,
                                            const HttpRequest& request, IHttpBodyUploadPtr bodyUpload,
                                            uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                            httpclient::IHttpClientRedirectListenerPtr redirectListener,
                                            IHttpPushStreamDownloadListenerPtr listener);

    QDResult tokenFailure(const QDResult& failure) override;
    // A client push stream of the inner session.
    void createInnerRequest() override;
    void cancelInner() override;
    std::shared_ptr<HttpAuthClientRequestBase> getSelf() override;

    // Cancels the request and its inner download; always 2000.
    QDResult cancel() override;

    // Each passes the event on unless cancelled, judging a refused answer first; 2000.
    QDResult onResponseHeaders(const HttpResponse& response) override;
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override;
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    QDResult onDownloadSuccess() override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const IHttpPushStreamDownloadListenerPtr _listener;  // the caller's; never empty
    IHttpPushStreamDownloadPtr _inner;                   // under _mutex; empty while none runs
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
