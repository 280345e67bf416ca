// A client request whose answer body is pushed to the caller piece by piece: the caller's
// IHttpPushStreamDownload handle, and the IHttpPushStreamDownloadListener that hears each inner
// download through its shim. The head and the body pieces are passed on as they come; only an
// answer the download refused is tested for a redirect.
// Ownership and threads as HttpClientRequestBase; the caller's listener is called where the inner
// download calls the shim, never under the request's mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/HttpClientRequestBase.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::httpclient {

class HttpClientPushStreamDownloadRequest
    : public HttpClientRequestBase,
      public http::IHttpPushStreamDownload,
      public http::IHttpPushStreamDownloadListener,
      public std::enable_shared_from_this<HttpClientPushStreamDownloadRequest> {
public:
    class HttpPushStreamDownloadListenerShim;

    // As HttpClientRequestBase; listener, the caller's, must not be empty.
    HttpClientPushStreamDownloadRequest(http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
                                        http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs,
                                        bool useCookies, bool followRedirects,
                                        IHttpClientRedirectListenerPtr redirectListener,
                                        http::IHttpPushStreamDownloadListenerPtr listener);

    // The caller's handleFailure with failure; 2000.
    QDResult onUriParseFailure(const QDResult& failure) override;
    // A push-stream download over the parsed scheme's push-stream provider.
    void createInnerRequest() override;
    std::shared_ptr<HttpClientRequestBase> getSelf() override;

    // Cancels the inner download, or the request before it has one; always 2000. What the inner
    // download had already handed over still reaches the caller.
    QDResult cancel() override;

    // The head of a body that will be streamed: the caller hears it, the download goes on. 2000.
    QDResult onResponseHeaders(const http::HttpResponse& response) override;
    // An answer the download did not take: a redirect is followed, else the answer (or the
    // redirect's failure) goes to the caller. 2000.
    QDResult onDownloadRefused(const http::HttpResponse& response, const QDMemBlock& body) override;
    // The next piece of the body: the caller hears it, the download goes on. 2000.
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    // The whole body was delivered: the caller hears it. 2000.
    QDResult onDownloadSuccess() override;
    // The inner download failed: the caller hears it. 2000.
    QDResult handleFailure(const QDResult& failure) override;

private:
    const http::IHttpPushStreamDownloadListenerPtr _listener;  // the caller's; never empty
    http::IHttpPushStreamDownloadPtr _inner;                   // under _mutex; empty while none runs
};

// Hands the inner download's events to its request while the request exists; 2035 without text
// once it has gone. Owned by the inner download.
class HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim
    : public http::IHttpPushStreamDownloadListener {
public:
    HttpPushStreamDownloadListenerShim(http::IHttpPushStreamDownloadListener* face,
                                       std::weak_ptr<HttpClientPushStreamDownloadRequest> request);

    QDResult onResponseHeaders(const http::HttpResponse& response) override;
    QDResult onDownloadRefused(const http::HttpResponse& response, const QDMemBlock& body) override;
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    QDResult onDownloadSuccess() override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const HttpListenerForwarder<http::IHttpPushStreamDownloadListener, HttpClientPushStreamDownloadRequest>
        forwarder_;
};

}  // namespace comm::httpclient
