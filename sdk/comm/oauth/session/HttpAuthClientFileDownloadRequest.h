// An authorised request whose body is written to a file: the caller's IHttpFileDownload handle, and
// the IHttpFileDownloadListener that hears each inner client download through its shim. A refused
// answer is judged before the caller hears it (a rejected token is renewed and the download sent
// again); a finished download is reported as it is. The caller hears one outcome. Ownership and
// threads as HttpAuthClientRequestBase; the caller's listener is never called under the request's
// mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpFileDownload.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "comm/oauth/session/HttpAuthClientRequestKind.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class HttpAuthClientFileDownloadRequest
    : public HttpAuthClientRequestKind<HttpAuthClientFileDownloadRequest, IHttpFileDownload,
                                       IHttpFileDownloadListener> {
public:
    class HttpFileDownloadListenerShim;

    // As HttpAuthClientRequestKind, with the file's path.
    HttpAuthClientFileDownloadRequest(IHttpAuthorizerPtr authorizer,
                                      httpclient::IHttpClientSessionPtr innerSession,
                                      const HttpRequest& request, IHttpBodyUploadPtr bodyUpload,
                                      uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                      const QDString& filePath,
                                      httpclient::IHttpClientRedirectListenerPtr redirectListener,
                                      IHttpFileDownloadListenerPtr listener);

    // A client file download of the inner session to the same path.
    void createInnerRequest() override;

    // The body is in the file: reported unjudged. 2000.
    QDResult onDownloadSuccess(const HttpResponse& response) override;
    // A refused answer, judged before the caller hears it. 2000.
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override;

private:
    const QDString _filePath;  // where the inner download writes the body
};

// Hands the inner download's events to its request while the request exists; 2035 without text
// once it has gone. Owned by the inner download.
class HttpAuthClientFileDownloadRequest::HttpFileDownloadListenerShim : public IHttpFileDownloadListener {
public:
    HttpFileDownloadListenerShim(IHttpFileDownloadListener* face,
                                 std::weak_ptr<HttpAuthClientFileDownloadRequest> request);

    QDResult onDownloadSuccess(const HttpResponse& response) override;
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const httpclient::HttpListenerForwarder<IHttpFileDownloadListener, HttpAuthClientFileDownloadRequest>
        forwarder_;
};

}  // namespace comm::http::auth
