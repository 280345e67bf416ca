// What each kind of authorised request repeats around its two types: the caller's listener
// (Listener, never empty) and the handle of the inner client request that runs (Handle, empty
// while none runs). It is the caller's handle (Handle) and the listener the inner requests answer
// through their shims (Listener), holds both pointers, and answers the operations that read the same
// for every kind: a token failure, a cancel, the inner request's failure and, for the downloads, a
// refused answer. A kind adds how it makes its inner request and how it passes its other events on.
// Self is the kind itself (its shared pointer is the request's own). Ownership and threads as
// HttpAuthClientRequestBase; the caller's listener is never called under the request's mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "comm/oauth/session/HttpAuthClientRequestBase.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

template <class Self, class Handle, class Listener>
class HttpAuthClientRequestKind : public HttpAuthClientRequestBase,
                                  public Handle,
                                  public Listener,
                                  public std::enable_shared_from_this<Self> {
public:
    // As HttpAuthClientRequestBase; listener, the caller's, must not be empty.
    HttpAuthClientRequestKind(IHttpAuthorizerPtr authorizer, httpclient::IHttpClientSessionPtr innerSession,
                              const HttpRequest& request, IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs,
                              bool useCookies, bool followRedirects,
                              httpclient::IHttpClientRedirectListenerPtr redirectListener,
                              std::shared_ptr<Listener> listener)
        : HttpAuthClientRequestBase(std::move(authorizer), std::move(innerSession), request,
                                    std::move(bodyUpload), timeoutMs, useCookies, followRedirects,
                                    std::move(redirectListener)),
          _listener(std::move(listener)) {}

    QDResult tokenFailure(const QDResult& failure) override {
        failUnlessCancelled(*_listener, failure);
        return QDError::eNoError;
    }
    void cancelInner() override { cancelHandle(_inner); }
    std::shared_ptr<HttpAuthClientRequestBase> getSelf() override { return this->weak_from_this().lock(); }

    // Cancels the request and its inner request; always 2000. What was already handed to the caller's
    // listener still arrives.
    QDResult cancel() override {
        cancelRequest();
        return QDError::eNoError;
    }

    // The inner request failed: the caller hears it unless the request was cancelled. 2000.
    QDResult handleFailure(const QDResult& failure) override {
        if (takeFinalEvent(_inner)) {
            failUnlessCancelled(*_listener, failure);
        }
        return QDError::eNoError;
    }

protected:
    // The downloads' refused answer, judged before the caller hears it through onDownloadRefused.
    void judgeRefusal(const HttpResponse& response, const QDMemBlock& body) {
        if (takeFinalEvent(_inner)) {
            decide(response, body, *_listener,
                   [&](Listener& listener) { return listener.onDownloadRefused(response, body); });
        }
    }

    const std::shared_ptr<Listener> _listener;  // the caller's; never empty
    std::shared_ptr<Handle> _inner;             // under _mutex; empty while none runs
};

}  // namespace comm::http::auth
