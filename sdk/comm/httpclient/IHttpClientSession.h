// The request factory that follows redirects, over one HTTP session: made by the client session
// provider, and by the OAuth layer over another client session. Held by shared pointer; any thread.
// Each request takes an absolute address in the request's uri and reports exactly one outcome to
// its listener, unless cancelled.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBodyComposer.h"
#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/http/IHttpFileDownload.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {
class HttpRequest;
}  // namespace comm::http

namespace comm::httpclient {

class CHttpClientSessionRpcBase : public QDObjectId<void> {};

class IHttpClientSession : public CHttpClientSessionRpcBase {
public:
    // The five body factories of the session provider, forwarded to it.
    virtual QDResult createEmptyBodyUpload(http::IHttpBodyUploadPtr& upload) = 0;
    virtual QDResult createMemoryBodyUpload(const QDMemBlock& block, http::IHttpBodyUploadPtr& upload) = 0;
    virtual QDResult createFileBodyUpload(const QDString& path, http::IHttpBodyUploadPtr& upload) = 0;
    virtual QDResult createStreamBodyUpload(const http::IHttpBodyReaderPtr& reader,
                                            http::IHttpBodyUploadPtr& upload) = 0;
    virtual QDResult createBodyComposer(http::IHttpBodyComposerPtr& composer) = 0;
    // An exchange; with followRedirects, the redirect listener (may be empty) is asked before each
    // redirect is followed.
    virtual QDResult createExchangeRequest(const http::HttpRequest& request,
                                           const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                           bool useCookies, bool followRedirects,
                                           const IHttpClientRedirectListenerPtr& redirectListener,
                                           const http::IHttpExchangeListenerPtr& listener,
                                           http::IHttpExchangePtr& exchange) = 0;
    // A download whose body is written to path.
    virtual QDResult createFileDownloadRequest(const http::HttpRequest& request,
                                               const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                               bool useCookies, bool followRedirects, const QDString& path,
                                               const IHttpClientRedirectListenerPtr& redirectListener,
                                               const http::IHttpFileDownloadListenerPtr& listener,
                                               http::IHttpFileDownloadPtr& download) = 0;
    // A download whose body is handed to the listener as it arrives.
    virtual QDResult createPushStreamDownloadRequest(const http::HttpRequest& request,
                                                     const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                                     bool useCookies, bool followRedirects,
                                                     const IHttpClientRedirectListenerPtr& redirectListener,
                                                     const http::IHttpPushStreamDownloadListenerPtr& listener,
                                                     http::IHttpPushStreamDownloadPtr& download) = 0;
    // The underlying session's getCookies.
    virtual QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                                QDString& cookies) = 0;
    // Shuts the underlying session down only when this client session owns it.
    virtual QDResult shutdown() = 0;
};

using IHttpClientSessionPtr = std::shared_ptr<IHttpClientSession>;

}  // namespace comm::httpclient
