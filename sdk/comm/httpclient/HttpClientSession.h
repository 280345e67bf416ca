// The request factory of the HTTP session layer over one HTTP session: every request it makes is a
// client request that follows redirects (HttpClientRequestBase); bodies and cookies go to the
// session provider and the session unchanged. Holds the session by shared pointer and, when it owns
// it, shuts it down at its own shutdown and end. Its members never change after construction, so
// it holds no lock; any thread.
#pragma once

#include <cstdint>

#include "comm/http/HttpRequest.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {

class HttpClientSession : public IHttpClientSession, private QDNoncopyable {
public:
    // Over session; with ownsSession its shutdown and end shut session down.
    HttpClientSession(http::IHttpSessionOpaquePtr session, bool ownsSession);
    // Runs shutdown, whose answer nobody can take any more.
    ~HttpClientSession() override;

    // Each is the session provider's factory of the same name; its failure passes up.
    QDResult createEmptyBodyUpload(http::IHttpBodyUploadPtr& upload) override;
    QDResult createMemoryBodyUpload(const QDMemBlock& block, http::IHttpBodyUploadPtr& upload) override;
    QDResult createFileBodyUpload(const QDString& path, http::IHttpBodyUploadPtr& upload) override;
    QDResult createStreamBodyUpload(const http::IHttpBodyReaderPtr& reader,
                                    http::IHttpBodyUploadPtr& upload) override;
    QDResult createBodyComposer(http::IHttpBodyComposerPtr& composer) override;

    // Each makes a client request of its kind and starts its address parse; the handle goes out only
    // then. 2004 when the request cannot be made; the start's failure passed up (2035 once the
    // session has shut down), the handle untouched and the listener never called.
    QDResult createExchangeRequest(const http::HttpRequest& request, const http::IHttpBodyUploadPtr& body,
                                   uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                   const IHttpClientRedirectListenerPtr& redirectListener,
                                   const http::IHttpExchangeListenerPtr& listener,
                                   http::IHttpExchangePtr& exchange) override;
    QDResult createFileDownloadRequest(const http::HttpRequest& request, const http::IHttpBodyUploadPtr& body,
                                       uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                       const QDString& path,
                                       const IHttpClientRedirectListenerPtr& redirectListener,
                                       const http::IHttpFileDownloadListenerPtr& listener,
                                       http::IHttpFileDownloadPtr& download) override;
    QDResult createPushStreamDownloadRequest(const http::HttpRequest& request,
                                             const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                             bool useCookies, bool followRedirects,
                                             const IHttpClientRedirectListenerPtr& redirectListener,
                                             const http::IHttpPushStreamDownloadListenerPtr& listener,
                                             http::IHttpPushStreamDownloadPtr& download) override;

    // The session's getCookies with the same arguments; its failure passes up.
    QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                        QDString& cookies) override;
    // Shuts an owned session down (its answer, a failure passed up); 2000 and nothing otherwise.
    // May be repeated.
    QDResult shutdown() override;

private:
    // Makes a request of kind Request from args, starts it and hands its Handle face out; see the
    // request factories.
    template <typename Request, typename Handle, typename... Args>
    QDResult startRequest(std::shared_ptr<Handle>& handle, Args&&... args);

    const http::IHttpSessionOpaquePtr _session;  // carries every request; may be empty
    const bool _ownsSession;                     // shutdown and the end shut _session down
};

}  // namespace comm::httpclient
