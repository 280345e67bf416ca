// What the two client download kinds share: the caller's listener (Listener), the inner download's
// handle (Face) and the forwarding of the events both kinds of download hand over, a refusal (tested
// for a redirect) and a failure. Self is the kind, for its own shared pointer. The kind adds how its
// inner download is made and its other events.
// Ownership and threads as HttpClientRequestBase; the caller's listener is called where the inner
// download calls the shim, never under the request's mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/HttpClientRequestBase.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::httpclient {

template <class Self, class Face, class Listener>
class HttpClientDownloadRequestT : public HttpClientRequestBase,
                                   public Face,
                                   public Listener,
                                   public std::enable_shared_from_this<Self> {
public:
    // As HttpClientRequestBase; listener, the caller's, must not be empty.
    HttpClientDownloadRequestT(http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
                               http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies,
                               bool followRedirects, IHttpClientRedirectListenerPtr redirectListener,
                               std::shared_ptr<Listener> listener)
        : HttpClientRequestBase(std::move(session), request, std::move(bodyUpload), timeoutMs, useCookies,
                                followRedirects, std::move(redirectListener)),
          _listener(std::move(listener)) {}

    // The caller's handleFailure with failure, unless cancelled; 2000.
    QDResult onUriParseFailure(const QDResult& failure) override {
        if (!this->isCancelled()) {
            static_cast<void>(_listener->handleFailure(failure));
        }
        return QDError::eNoError;
    }
    std::shared_ptr<HttpClientRequestBase> getSelf() override { return this->weak_from_this().lock(); }

    // Cancels the inner download, or the request before it has one; always 2000. What the inner
    // download had already handed over still reaches the caller.
    QDResult cancel() override { return cancelInner(_inner); }

    // An answer the download did not take: a redirect is followed, else the answer (or the
    // redirect's failure) goes to the caller. 2000.
    QDResult onDownloadRefused(const http::HttpResponse& response, const QDMemBlock& body) override {
        dropInner(_inner);
        decide(response, *_listener,
               [&](Listener& listener) { return listener.onDownloadRefused(response, body); });
        return QDError::eNoError;
    }
    // The inner download failed: the caller hears it. 2000.
    QDResult handleFailure(const QDResult& failure) override {
        return finish([&](Listener& listener) { return listener.handleFailure(failure); });
    }

protected:
    // Makes the inner download with make(_inner) under the request's mutex, unless cancelled: its
    // failure passed up.
    template <class Make>
    QDResult createInner(const Make& make) {
        return createUnlessCancelled([&]() { return make(_inner); });
    }
    // The inner download has ended: it is dropped and the caller hears report(listener). 2000.
    template <class Report>
    QDResult finish(const Report& report) {
        dropInner(_inner);
        static_cast<void>(report(*_listener));
        return QDError::eNoError;
    }

    const std::shared_ptr<Listener> _listener;  // the caller's; never empty
    std::shared_ptr<Face> _inner;               // under _mutex; empty while none runs
};

}  // namespace comm::httpclient
