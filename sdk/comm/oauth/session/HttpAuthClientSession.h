// A client session whose requests carry OAuth access tokens: the same face as the plain client
// session, so a caller cannot tell them apart. Its three request factories wrap each request in an
// authorised request over the authorizer and the inner session; bodies and cookies are the inner
// session's, forwarded unchanged. Holds both by shared pointer and, when it owns the inner session,
// shuts it down at its own shutdown and end. It keeps none of the requests it hands out. Its
// members never change after construction, so it holds no lock; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class HttpAuthClientSession : public httpclient::IHttpClientSession, private QDNoncopyable {
public:
    // Over innerSession and authorizer, neither empty; with ownsSession its shutdown and end shut
    // innerSession down.
    HttpAuthClientSession(httpclient::IHttpClientSessionPtr innerSession, bool ownsSession,
                          IHttpAuthorizerPtr authorizer);
    // Runs shutdown, whose answer nobody can take any more.
    ~HttpAuthClientSession() override;

    // Each is the inner session's operation of the same name; its failure passes up.
    QDResult createEmptyBodyUpload(IHttpBodyUploadPtr& upload) override;
    QDResult createMemoryBodyUpload(const QDMemBlock& block, IHttpBodyUploadPtr& upload) override;
    QDResult createFileBodyUpload(const QDString& path, IHttpBodyUploadPtr& upload) override;
    QDResult createStreamBodyUpload(const IHttpBodyReaderPtr& reader, IHttpBodyUploadPtr& upload) override;
    QDResult createBodyComposer(IHttpBodyComposerPtr& composer) override;

    // Each makes the authorised request of its kind and asks the authorizer for its token: with a
    // valid token at hand the request is sent before this returns. 2004 when the request cannot be
    // made; the authorizer's refusal passed up. The handle is assigned only on success; the outcome
    // reaches listener later, once.
    QDResult createExchangeRequest(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                   uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                   const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
                                   const IHttpExchangeListenerPtr& listener,
                                   IHttpExchangePtr& exchange) override;
    QDResult createFileDownloadRequest(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                       uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                       const QDString& path,
                                       const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
                                       const IHttpFileDownloadListenerPtr& listener,
                                       IHttpFileDownloadPtr& download) override;
    QDResult createPushStreamDownloadRequest(
        const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies,
        bool followRedirects, const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
        const IHttpPushStreamDownloadListenerPtr& listener, IHttpPushStreamDownloadPtr& download) override;

    // The inner session's cookies; its failure passes up.
    QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                        QDString& cookies) override;
    // Shuts the inner session down when this session owns it (its failure passes up); otherwise
    // 2000 and nothing.
    QDResult shutdown() override;

private:
    // Makes a Request over the authorizer, the inner session and args, starts it and hands it out
    // through handle.
    template <typename Request, typename Handle, typename... Args>
    QDResult startRequest(std::shared_ptr<Handle>& handle, Args&&... args);

    const httpclient::IHttpClientSessionPtr _innerSession;  // never empty
    const IHttpAuthorizerPtr _authorizer;                   // never empty; shared with its other holders
    const bool _ownsSession;
};

}  // namespace comm::http::auth
