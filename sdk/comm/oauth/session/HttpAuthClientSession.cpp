/*
 * Wraps an inner HTTP client session so that its three request factories build authorised
 * requests, while body uploads, the body composer and cookie lookups go straight to the inner
 * session. Every request factory goes through startRequest, which builds the request over the
 * shared authorizer and inner session, starts it, and only then writes it into the caller's
 * handle. The session keeps no reference to the requests it hands out. It shuts the inner session
 * down from shutdown and from its destructor, and only when ownsSession was true at construction.
 */
#include "comm/oauth/session/HttpAuthClientSession.h"

#include <utility>

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/session/HttpAuthClientExchangeRequest.h"
#include "comm/oauth/session/HttpAuthClientFileDownloadRequest.h"
#include "comm/oauth/session/HttpAuthClientPushStreamDownloadRequest.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

// Both pointers are moved into the const members and nothing here checks them for null. In the
// tests the provider's createAuthorizedClientSession is what refuses an empty inner session or
// authorizer.
HttpAuthClientSession::HttpAuthClientSession(httpclient::IHttpClientSessionPtr innerSession, bool ownsSession,
                                             IHttpAuthorizerPtr authorizer)
    : _innerSession(std::move(innerSession)), _authorizer(std::move(authorizer)), _ownsSession(ownsSession) {}

HttpAuthClientSession::~HttpAuthClientSession() {
    // A destructor cannot return a result, so it is discarded. For an owning session that was
    // already shut down explicitly, this forwards a second shutdown to the inner session: the test
    // counts 2.
    static_cast<void>(shutdown());
}

QDResult HttpAuthClientSession::createEmptyBodyUpload(IHttpBodyUploadPtr& upload) {
    // On failure the macro returns the inner session's code, and the test finds "Error returned at
    // " in its text. The caller's out-pointer is left as the inner session left it.
    QD_RETURN_IF_ERROR(_innerSession->createEmptyBodyUpload(upload));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createMemoryBodyUpload(const QDMemBlock& block, IHttpBodyUploadPtr& upload) {
    QD_RETURN_IF_ERROR(_innerSession->createMemoryBodyUpload(block, upload));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createFileBodyUpload(const QDString& path, IHttpBodyUploadPtr& upload) {
    QD_RETURN_IF_ERROR(_innerSession->createFileBodyUpload(path, upload));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createStreamBodyUpload(const IHttpBodyReaderPtr& reader,
                                                       IHttpBodyUploadPtr& upload) {
    QD_RETURN_IF_ERROR(_innerSession->createStreamBodyUpload(reader, upload));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createBodyComposer(IHttpBodyComposerPtr& composer) {
    QD_RETURN_IF_ERROR(_innerSession->createBodyComposer(composer));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createExchangeRequest(
    const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies,
    bool followRedirects, const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
    const IHttpExchangeListenerPtr& listener, IHttpExchangePtr& exchange) {
    // The extra parentheses keep the commas of the template call from splitting it into several
    // macro arguments.
    QD_RETURN_IF_ERROR((startRequest<HttpAuthClientExchangeRequest>(
        exchange, request, body, timeoutMs, useCookies, followRedirects, redirectListener, listener)));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createFileDownloadRequest(
    const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies,
    bool followRedirects, const QDString& path,
    const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
    const IHttpFileDownloadListenerPtr& listener, IHttpFileDownloadPtr& download) {
    // The download path goes to the request between followRedirects and the redirect listener, in
    // the order the request type's constructor receives it.
    QD_RETURN_IF_ERROR((startRequest<HttpAuthClientFileDownloadRequest>(
        download, request, body, timeoutMs, useCookies, followRedirects, path, redirectListener, listener)));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::createPushStreamDownloadRequest(
    const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies,
    bool followRedirects, const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
    const IHttpPushStreamDownloadListenerPtr& listener, IHttpPushStreamDownloadPtr& download) {
    QD_RETURN_IF_ERROR((startRequest<HttpAuthClientPushStreamDownloadRequest>(
        download, request, body, timeoutMs, useCookies, followRedirects, redirectListener, listener)));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::getCookies(const QDString& host, const QDString& path, bool fromHttp,
                                           bool secure, QDString& cookies) {
    QD_RETURN_IF_ERROR(_innerSession->getCookies(host, path, fromHttp, secure, cookies));
    return QDError::eNoError;
}

QDResult HttpAuthClientSession::shutdown() {
    // A non-owning session reports success without touching the inner session, so its other
    // holders can keep using it.
    if (!_ownsSession) {
        return QDError::eNoError;
    }
    // There is no flag that marks the inner session as shut down, so each call on an owning
    // session forwards again.
    QD_RETURN_IF_ERROR(_innerSession->shutdown());
    return QDError::eNoError;
}

template <typename Request, typename Handle, typename... Args>
QDResult HttpAuthClientSession::startRequest(std::shared_ptr<Handle>& handle, Args&&... args) {
    // The request is built into a local first, so a failure in construction or start never reaches
    // the caller's handle.
    std::shared_ptr<Request> request;
    // The authorizer and the inner session come first, followed by the caller's arguments
    // forwarded unchanged. These are shared with the request, which is how a request can outlive
    // this session.
    QD_RETURN_IF_ERROR(
        authMakeShared<Request>(request, _authorizer, _innerSession, std::forward<Args>(args)...));
    QD_RETURN_IF_ERROR(request->start());
    // Assigned only after start succeeded. The shared_ptr<Request> converts to the interface type
    // Handle, so the caller holds the only reference that is kept.
    handle = request;
    return QDError::eNoError;
}

}  // namespace comm::http::auth
