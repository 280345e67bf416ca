/*
 * Implements a client session that turns request parameters into started request objects and
 * forwards body and cookie calls to the HTTP layer. The body-upload and composer factories each
 * build a fresh HTTP session provider and pass its result through. The three request factories
 * share startRequest, which builds the request over the held session, starts it, and only then
 * publishes it through the caller's handle. Cookie lookup and shutdown go straight to the held
 * session; shutdown acts only on an owned, non-empty one, and the destructor runs it and discards
 * its result.
 */
#include "comm/httpclient/HttpClientSession.h"

#include <memory>
#include <new>
#include <utility>

#include "comm/http/HttpSessionProvider.h"
#include "comm/httpclient/HttpClientExchangeRequest.h"
#include "comm/httpclient/HttpClientFileDownloadRequest.h"
#include "comm/httpclient/HttpClientPushStreamDownloadRequest.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::httpclient {

// An empty session is accepted here; getCookies later fails its state check on it and shutdown
// does nothing with it.
HttpClientSession::HttpClientSession(http::IHttpSessionOpaquePtr session, bool ownsSession)
    : _session(std::move(session)), _ownsSession(ownsSession) {}

HttpClientSession::~HttpClientSession() {
    // The result is dropped because a destructor cannot report it; for a non-owned session this
    // call does nothing.
    static_cast<void>(shutdown());
}

QDResult HttpClientSession::createEmptyBodyUpload(http::IHttpBodyUploadPtr& upload) {
    // A temporary provider per call, so these body factories never touch _session and work even
    // when it is empty.
    http::HttpSessionProvider provider;
    QD_RETURN_IF_ERROR(provider.createEmptyBodyUpload(upload));
    return QDError::eNoError;
}

QDResult HttpClientSession::createMemoryBodyUpload(const QDMemBlock& block,
                                                   http::IHttpBodyUploadPtr& upload) {
    http::HttpSessionProvider provider;
    QD_RETURN_IF_ERROR(provider.createMemoryBodyUpload(block, upload));
    return QDError::eNoError;
}

QDResult HttpClientSession::createFileBodyUpload(const QDString& path, http::IHttpBodyUploadPtr& upload) {
    http::HttpSessionProvider provider;
    QD_RETURN_IF_ERROR(provider.createFileBodyUpload(path, upload));
    return QDError::eNoError;
}

QDResult HttpClientSession::createStreamBodyUpload(const http::IHttpBodyReaderPtr& reader,
                                                   http::IHttpBodyUploadPtr& upload) {
    http::HttpSessionProvider provider;
    QD_RETURN_IF_ERROR(provider.createStreamBodyUpload(reader, upload));
    return QDError::eNoError;
}

QDResult HttpClientSession::createBodyComposer(http::IHttpBodyComposerPtr& composer) {
    http::HttpSessionProvider provider;
    QD_RETURN_IF_ERROR(provider.createBodyComposer(composer));
    return QDError::eNoError;
}

QDResult HttpClientSession::createExchangeRequest(const http::HttpRequest& request,
                                                  const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                                  bool useCookies, bool followRedirects,
                                                  const IHttpClientRedirectListenerPtr& redirectListener,
                                                  const http::IHttpExchangeListenerPtr& listener,
                                                  http::IHttpExchangePtr& exchange) {
    QD_RETURN_IF_ERROR((startRequest<HttpClientExchangeRequest>(
        exchange, request, body, timeoutMs, useCookies, followRedirects, redirectListener, listener)));
    return QDError::eNoError;
}

QDResult HttpClientSession::createFileDownloadRequest(const http::HttpRequest& request,
                                                      const http::IHttpBodyUploadPtr& body,
                                                      uint32_t timeoutMs, bool useCookies,
                                                      bool followRedirects, const QDString& path,
                                                      const IHttpClientRedirectListenerPtr& redirectListener,
                                                      const http::IHttpFileDownloadListenerPtr& listener,
                                                      http::IHttpFileDownloadPtr& download) {
    QD_RETURN_IF_ERROR((startRequest<HttpClientFileDownloadRequest>(
        download, request, body, timeoutMs, useCookies, followRedirects, path, redirectListener, listener)));
    return QDError::eNoError;
}

QDResult HttpClientSession::createPushStreamDownloadRequest(
    const http::HttpRequest& request, const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
    bool useCookies, bool followRedirects, const IHttpClientRedirectListenerPtr& redirectListener,
    const http::IHttpPushStreamDownloadListenerPtr& listener, http::IHttpPushStreamDownloadPtr& download) {
    QD_RETURN_IF_ERROR((startRequest<HttpClientPushStreamDownloadRequest>(
        download, request, body, timeoutMs, useCookies, followRedirects, redirectListener, listener)));
    return QDError::eNoError;
}

QDResult HttpClientSession::getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                                       QDString& cookies) {
    // Fails before any call through the pointer, so an empty session never reaches getCookies.
    QD_CHECK_STATE(_session != nullptr);
    QD_RETURN_IF_ERROR(_session->getCookies(host, path, fromHttp, secure, cookies));
    return QDError::eNoError;
}

QDResult HttpClientSession::shutdown() {
    // Non-owned sessions are left running for their owner; repeated calls on an owned session
    // reach _session->shutdown again, and its answer to that later call becomes the result.
    if (!_ownsSession || _session == nullptr) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(_session->shutdown());
    return QDError::eNoError;
}

template <typename Request, typename Handle, typename... Args>
QDResult HttpClientSession::startRequest(std::shared_ptr<Handle>& handle, Args&&... args) {
    std::shared_ptr<Request> request;
    try {
        // make_shared throwing bad_alloc is mapped to eNoMemory; any other exception from a
        // Request constructor is not caught here and escapes.
        request = std::make_shared<Request>(_session, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // On a failed start the handle keeps its old value, and the unpublished request is released
    // when the local pointer leaves scope.
    QD_RETURN_IF_ERROR(request->start());
    // Converts the Request pointer to its Handle interface; both share ownership of the same
    // request object.
    handle = request;
    return QDError::eNoError;
}

}  // namespace comm::httpclient
