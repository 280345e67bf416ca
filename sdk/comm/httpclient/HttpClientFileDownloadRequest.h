// A client request whose answer body is written to a file: the caller's IHttpFileDownload handle,
// and the IHttpFileDownloadListener that hears each inner download through its shim. Only an answer
// the download refused is tested for a redirect; a download that succeeded is passed on as it is.
// Ownership and threads as HttpClientDownloadRequestT; the caller's listener is called on the
// session's "Notify" worker.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpFileDownload.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/HttpClientDownloadRequestT.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {

class HttpClientFileDownloadRequest
    : public HttpClientDownloadRequestT<HttpClientFileDownloadRequest, http::IHttpFileDownload,
                                        http::IHttpFileDownloadListener> {
public:
    class HttpFileDownloadListenerShim;

    // As HttpClientRequestBase, with filePath, where the body goes; listener, the caller's, must not
    // be empty.
    HttpClientFileDownloadRequest(http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
                                  http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies,
                                  bool followRedirects, const QDString& filePath,
                                  IHttpClientRedirectListenerPtr redirectListener,
                                  http::IHttpFileDownloadListenerPtr listener);

    // A file download over the parsed scheme's file-download provider.
    QDResult createInnerRequest() override;

    // The body is in the file: the caller hears it. 2000.
    QDResult onDownloadSuccess(const http::HttpResponse& response) override;

private:
    const QDString _filePath;  // handed to every inner download
};

// Hands the inner download's events to its request while the request exists; 2035 without text
// once it has gone. Owned by the inner download.
class HttpClientFileDownloadRequest::HttpFileDownloadListenerShim : public http::IHttpFileDownloadListener {
public:
    HttpFileDownloadListenerShim(http::IHttpFileDownloadListener* face,
                                 std::weak_ptr<HttpClientFileDownloadRequest> request);

    QDResult onDownloadSuccess(const http::HttpResponse& response) override;
    QDResult onDownloadRefused(const http::HttpResponse& response, const QDMemBlock& body) override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const HttpListenerForwarder<http::IHttpFileDownloadListener, HttpClientFileDownloadRequest> forwarder_;
};

}  // namespace comm::httpclient
