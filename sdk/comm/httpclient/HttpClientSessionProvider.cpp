/*
 * Manages one process-wide client session over the shared HTTP session and builds further client
 * sessions on demand. initialize fetches the shared HTTP session from a fresh HTTP provider and
 * wraps it without ownership, so the client session's shutdown leaves that HTTP session running;
 * terminate only drops the pointer. Every construction goes through makeClientSession, which maps
 * allocation failure to eNoMemory.
 */
#include "comm/httpclient/HttpClientSessionProvider.h"

#include <memory>
#include <new>

#include "comm/http/HttpSessionProvider.h"
#include "comm/httpclient/HttpClientSession.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::httpclient {

IHttpClientSessionPtr HttpClientSessionProvider::_sharedClientSession;

QDResult HttpClientSessionProvider::initialize() {
    // A second initialize is refused so the existing session is not replaced; terminate must run
    // first before initialize can succeed again.
    if (_sharedClientSession != nullptr) {
        return QDResult(QDError::eTooMany, "Shared HTTP client session already initialized", QD_LOCATION);
    }
    http::IHttpSessionOpaquePtr shared;
    http::HttpSessionProvider provider;
    QD_RETURN_IF_ERROR(provider.getSharedSession(shared));
    // Passes false because the shared HTTP session stays with the HTTP layer; if getSharedSession
    // fails, _sharedClientSession stays empty.
    QD_RETURN_IF_ERROR(makeClientSession(shared, false, _sharedClientSession));
    return QDError::eNoError;
}

void HttpClientSessionProvider::terminate() {
    _sharedClientSession.reset();
}

QDResult HttpClientSessionProvider::createClientSession(const http::IHttpSessionOpaquePtr& session,
                                                        bool ownsSession,
                                                        IHttpClientSessionPtr& clientSession) {
    QD_RETURN_IF_ERROR(makeClientSession(session, ownsSession, clientSession));
    return QDError::eNoError;
}

QDResult HttpClientSessionProvider::getSharedClientSession(IHttpClientSessionPtr& clientSession) {
    // Hands out a shared pointer, so a caller holding it keeps the session alive after terminate.
    clientSession = _sharedClientSession;
    return QDError::eNoError;
}

QDResult HttpClientSessionProvider::makeClientSession(const http::IHttpSessionOpaquePtr& session,
                                                      bool ownsSession,
                                                      IHttpClientSessionPtr& clientSession) {
    try {
        clientSession = std::make_shared<HttpClientSession>(session, ownsSession);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace comm::httpclient
