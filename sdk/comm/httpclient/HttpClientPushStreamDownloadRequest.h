// A client request whose answer body is pushed to the caller piece by piece: the caller's
// IHttpPushStreamDownload handle, and the IHttpPushStreamDownloadListener that hears each inner
// download through its shim. The head and the body pieces are passed on as they come; only an
// answer the download refused is tested for a redirect.
// Ownership and threads as HttpClientDownloadRequestT.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/HttpClientDownloadRequestT.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::httpclient {

class HttpClientPushStreamDownloadRequest
    : public HttpClientDownloadRequestT<HttpClientPushStreamDownloadRequest, http::IHttpPushStreamDownload,
                                        http::IHttpPushStreamDownloadListener> {
public:
    class HttpPushStreamDownloadListenerShim;

    // As HttpClientRequestBase; listener, the caller's, must not be empty.
    HttpClientPushStreamDownloadRequest(http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
                                        http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs,
                                        bool useCookies, bool followRedirects,
                                        IHttpClientRedirectListenerPtr redirectListener,
                                        http::IHttpPushStreamDownloadListenerPtr listener);

    // A push-stream download over the parsed scheme's push-stream provider.
    QDResult createInnerRequest() override;

    // The head of a body that will be streamed: the caller hears it, the download goes on. 2000.
    QDResult onResponseHeaders(const http::HttpResponse& response) override;
    // The next piece of the body: the caller hears it, and its answer is the download's, so that a
    // failure stops the download with it.
    QDResult onBodyChunk(const QDMemBlock& chunk) override;
    // The whole body was delivered: the caller hears it. 2000.
    QDResult onDownloadSuccess() override;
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
