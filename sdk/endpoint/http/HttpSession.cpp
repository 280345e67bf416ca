/*
 * Implements the public session's sends. Each public send picks the adapter for its handler kind
 * and the client session's start operation. The shared send template then checks the request and
 * builds the adapter and the active-request handle. It registers the adapter for the library's
 * run, fetches the request body and starts the request. A redirect callback, if any, is wrapped on
 * its own; the shared-pointer send passes none.
 */
#include "endpoint/http/HttpSession.h"

#include <memory>
#include <utility>

#include "endpoint/http/HttpActiveRequestAdapter.h"
#include "endpoint/http/HttpRedirectCallbackAdapter.h"
#include "endpoint/http/HttpSimpleResponseHandlerAdapter.h"
#include "endpoint/http/HttpStreamResponseHandlerAdapter.h"
#include "endpoint/http/IHttpRequestInternal.h"
#include "endpoint/sdk/api/AcceptedOperations.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

// Every request sends the session's cookies and follows redirects (as the callback, if any, allows).
constexpr bool kUseCookies = true;
constexpr bool kFollowRedirects = true;

}  // namespace

// run is kept so that each send can register its adapter with AcceptedOperations for that run.
HttpSession::HttpSession(comm::httpclient::IHttpClientSessionPtr clientSession, uint64_t run)
    : clientSession_(std::move(clientSession)), run_(run) {}

vantor::RCode HttpSession::sendSimpleRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                             vantor::http::IHttpRedirectCallback* redirectCallback,
                                             vantor::http::IHttpSimpleResponseHandler* handler,
                                             vantor::http::IHttpActiveRequest*& activeRequest) {
    return send<HttpSimpleResponseHandlerAdapter, comm::http::IHttpExchange>(
        request, timeoutMs, redirectCallback, handler,
        &comm::httpclient::IHttpClientSession::createExchangeRequest, activeRequest);
}

vantor::RCode HttpSession::sendSimpleRequest(
    vantor::http::IHttpRequest* request, uint32_t timeoutMs,
    std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> handler,
    vantor::http::IHttpActiveRequest*& activeRequest) {
    // This overload passes no redirect callback, so its requests follow redirects with no redirect
    // listener.
    return send<HttpSimpleResponseHandlerAdapter, comm::http::IHttpExchange>(
        request, timeoutMs, nullptr, handler, &comm::httpclient::IHttpClientSession::createExchangeRequest,
        activeRequest);
}

vantor::RCode HttpSession::sendStreamRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                             vantor::http::IHttpRedirectCallback* redirectCallback,
                                             vantor::http::IHttpStreamResponseHandler* handler,
                                             vantor::http::IHttpActiveRequest*& activeRequest) {
    return send<HttpStreamResponseHandlerAdapter, comm::http::IHttpPushStreamDownload>(
        request, timeoutMs, redirectCallback, handler,
        &comm::httpclient::IHttpClientSession::createPushStreamDownloadRequest, activeRequest);
}

template <class Adapter, class Handle, class Handler, class Start>
vantor::RCode HttpSession::send(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                vantor::http::IHttpRedirectCallback* redirectCallback, const Handler& handler,
                                Start start, vantor::http::IHttpActiveRequest*& activeRequest) {
    // A null request fails the cast, as does a request the library did not make (not an
    // IHttpRequestInternal). Either one is refused with eBadParameter before anything is
    // allocated.
    auto* const internal = dynamic_cast<IHttpRequestInternal*>(request);
    if (internal == nullptr || handler == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    const auto listener = std::make_shared<Adapter>(handler);
    vantor::types::RefPtr<HttpActiveRequestAdapter<Handle>> handle;
    handle.ref() = sdk::api::types::makeRetained<HttpActiveRequestAdapter<Handle>>(listener);
    // An empty handle is reported as eNoMemory, before the adapter is accepted for the run.
    if (!handle) {
        return mapToRCode(QDError::eNoMemory);
    }
    // Accepted before it starts: the start of an authorised request may call the host's source, which
    // may stop the library before it returns.
    if (!sdk::api::AcceptedOperations::accept(listener, run_)) {
        // A refused accept, such as for a session whose run has ended, returns eNotInitialized and
        // leaves activeRequest untouched.
        return mapToRCode(QDError::eNotInitialized);
    }
    comm::httpclient::IHttpClientRedirectListenerPtr redirectListener;
    if (redirectCallback != nullptr) {
        redirectListener = std::make_shared<HttpRedirectCallbackAdapter>(redirectCallback);
    }
    comm::http::IHttpBodyUploadPtr body;
    // The body upload is fetched first, and the start runs only if that succeeded. Either
    // failure's code falls through to the check below.
    vantor::RCode code = mapToRCode(internal->getBodyComposer()->getBodyUpload(body).getCode());
    std::shared_ptr<Handle> started;
    if (code == vantor::kRCodeSuccess) {
        code =
            mapToRCode(((*clientSession_).*start)(internal->getRequestValue(), body, timeoutMs, kUseCookies,
                                                  kFollowRedirects, redirectListener, listener, started)
                           .getCode());
    }
    // A failed body or start is returned only when listener->refuse() answers true. When it
    // answers false, the send goes on as a success and hands out the handle, whose started request
    // may then be empty.
    if (code != vantor::kRCodeSuccess && listener->refuse()) {
        return code;
    }
    // Without a started request (the stop told the host while it started) the handle has nothing to
    // cancel or to park.
    handle->setHandle(std::move(started));
    // This reference is the caller's. The one held by handle goes when handle leaves scope, so
    // this one keeps the handle alive for the caller.
    handle->retain();
    activeRequest = handle.get();
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
