// What the three kinds of authorised request share: the caller's request and the options for the
// inner session, the token agent of the current token and the request as last sent with it, and the
// judgement of each answer before the caller hears of it. A rejected token is renewed and the
// request sent again, at most twice (three sends in all); a 400 or 403 answer carrying an OAuth
// error object becomes a failure. A kind adds its caller's listener, its inner request's handle and
// the forwarding of that request's events.
// Owned by the caller's handle alone (a kind is made with std::make_shared by the authorised
// client session); holds the authorizer, the inner session, the body and the redirect listener.
// The authorizer and the inner request hold it only weakly, through shims, so dropping the handle
// ends it silently. Started on the caller's thread; tokens arrive on the caller's thread (a valid
// token) or where the authorizer's flow ends, the inner request's events on the inner session's
// "Notify" worker; cancel comes from any thread. No lock is held while the caller's listener,
// the authorizer or the token agent runs.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "comm/oauth/authorizer/IHttpAuthTokenConsumer.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::http::auth {

class HttpAuthClientRequestBase : public IHttpAuthTokenConsumer {
public:
    class HttpAuthTokenConsumerShim;

    // What analyzeResponse decided about an answer.
    enum class Action {
        eRetrying = 0,  // a new token is on its way and the request will be sent again: report nothing
        eReport = 1,    // the answer goes to the caller unchanged
        eFail = 2,      // the caller hears the analysis' result as a failure
    };

    // Renewals of a rejected token before the next rejection ends the request (2): three sends.
    static constexpr uint32_t kMaxRetries = 2;

    // Copies request as the caller's; body and redirectListener may be empty, authorizer and
    // innerSession must not be.
    HttpAuthClientRequestBase(IHttpAuthorizerPtr authorizer, httpclient::IHttpClientSessionPtr innerSession,
                              const HttpRequest& request, IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs,
                              bool useCookies, bool followRedirects,
                              httpclient::IHttpClientRedirectListenerPtr redirectListener);

    // Asks the authorizer for the first token: 2000, or its refusal passed up. With a valid token at
    // hand the inner request is made before this returns. Called once, by the authorised session.
    QDResult start();
    // Asks the authorizer for a token through a new shim: 2000, or the authorizer's refusal passed
    // up. The token or the failure comes later through acceptToken or tokenFailure, or at once.
    QDResult obtainToken();

    // Writes this token into a copy of the caller's request and sends it through the inner session;
    // when the agent cannot write it, the caller hears that failure. Nothing once cancelled. 2000.
    QDResult acceptToken(const IHttpAuthTokenAgentPtr& agent) override;
    // The kind's caller hears failure unless the request was cancelled. 2000.
    QDResult tokenFailure(const QDResult& failure) override = 0;

    // Sends _workingRequest through the kind's factory of the inner session with the kind's shim as
    // listener; a refusal goes to the caller's failure operation. Nothing once cancelled.
    virtual void createInnerRequest() = 0;
    // Cancels and drops the kind's inner request, if one runs; called under _mutex.
    virtual void cancelInner() = 0;
    // The request's own shared pointer; empty when no shared pointer holds it.
    virtual std::shared_ptr<HttpAuthClientRequestBase> getSelf() = 0;

    // Marks the request cancelled and cancels its inner request: nothing reaches the caller
    // afterwards unless it was already handed over.
    void cancelRequest();
    // Judges an answer of the inner request with its body: action and, for eFail, the failure. A 400
    // or 403 with an OAuth error object fails with the analyser's result; a 401 goes through the
    // token agent (rejection renews the token and resends); everything else is reported.
    void analyzeResponse(const HttpResponse& response, const QDMemBlock& body, Action& action,
                         QDResult& result);
    // The token was rejected: after kMaxRetries renewals, eFail with 2006 "Access token failed too
    // many times"; otherwise eRetrying, or eFail when the renewal could not be asked for.
    void handleRejectedToken(Action& action, QDResult& result);
    // Rewinds the body and asks for a new token: 2000; the body's failure ("Failed to rewind the
    // body stream" for the rewind itself); 2006 "Failed to retry authorization" over the authorizer's
    // refusal.
    QDResult retryAuthorization();

protected:
    // The kinds' createInnerRequest: send (which makes the inner request) runs under _mutex unless
    // the request was cancelled; its failure, passed up, goes to listener's failure operation.
    template <typename Listener, typename Send>
    void sendUnlessCancelled(Listener& listener, Send send) {
        QDResult sent;
        {
            QDMutexLock lock(_mutex);
            if (_isCancelled) {
                return;
            }
            sent = send();
        }
        if (sent._isQDResultError()) {
            failUnlessCancelled(listener, QD_ERROR_RETURNED(sent));
        }
    }
    // The cancellation test of an event that ends the inner request, which also empties the kind's
    // inner handle: false when the request was cancelled and the event ends here. Other events test
    // isCancelled alone.
    template <typename Handle>
    bool takeFinalEvent(std::shared_ptr<Handle>& inner) {
        QDMutexLock lock(_mutex);
        inner.reset();
        return !_isCancelled;
    }
    // The caller's listener hears failure, unless the request was cancelled. Its answer is ignored.
    template <typename Listener>
    void failUnlessCancelled(Listener& listener, const QDResult& failure) {
        if (isCancelled()) {
            return;
        }
        finish();
        static_cast<void>(listener.handleFailure(failure));
    }
    // The kinds' cancelInner: cancels inner when one runs (its answer ignored: nothing is reported
    // after a cancel anyway) and drops it.
    template <typename Handle>
    static void cancelHandle(std::shared_ptr<Handle>& inner) {
        if (inner != nullptr) {
            static_cast<void>(inner->cancel());
            inner.reset();
        }
    }
    // Whether the request was cancelled, tested under _mutex.
    bool isCancelled();
    // Tells listener of an answer that ended an inner request: report(listener) unchanged, its
    // failure, or nothing while a new token is on its way. The listener's answers are ignored.
    template <typename Listener, typename Report>
    void decide(const HttpResponse& response, const QDMemBlock& body, Listener& listener, Report report) {
        Action action = Action::eReport;
        QDResult result;
        analyzeResponse(response, body, action, result);
        if (action == Action::eRetrying) {
            return;
        }
        finish();
        if (action == Action::eFail) {
            static_cast<void>(listener.handleFailure(result));
        } else {
            static_cast<void>(report(listener));
        }
    }
    // Lets go of the token agent and of the request that carries its header: the request has its
    // outcome, so neither is needed again.
    void finish();

    // Recursive; guards _isCancelled and the kinds' _inner. Never held while the caller's listener,
    // the authorizer or a token agent runs.
    QDThreadMutex _mutex;
    const IHttpAuthorizerPtr _authorizer;                                // never empty
    const httpclient::IHttpClientSessionPtr _innerSession;               // never empty
    const IHttpBodyUploadPtr _bodyUpload;                                // may be empty: no body
    const uint32_t _timeoutMs;                                           // ms; 0xFFFFFFFF waits for ever
    const bool _useCookies;                                              // handed to the inner session
    const bool _followRedirects;                                         // handed to the inner session
    const httpclient::IHttpClientRedirectListenerPtr _redirectListener;  // may be empty
    HttpRequest _workingRequest;  // the caller's request with the current token; empty before the first
    IHttpAuthTokenAgentPtr _tokenAgent;  // of the token last delivered; empty before it and after finish
    uint32_t _retryCount = 0;            // renewals after a rejection, 0 up to kMaxRetries; never reset
    bool _isCancelled = false;           // set by cancelRequest, never cleared afterwards
    const HttpRequest _callerRequest;    // as the caller gave it; every token is written into a copy

private:
    // The 401 branch of analyzeResponse: the token agent's verdict on the answer.
    void inspectRejection(const HttpResponse& response, Action& action, QDResult& result);
    // Whether a resend must start the body again: there is one, and it is not the empty body.
    bool hasBodyToRewind() const;
};

// Hands the authorizer's answer to its request while the request exists; 2035 without text once it
// has gone. Owned by the authorizer until it has answered.
class HttpAuthClientRequestBase::HttpAuthTokenConsumerShim : public IHttpAuthTokenConsumer {
public:
    HttpAuthTokenConsumerShim(IHttpAuthTokenConsumer* face, std::weak_ptr<HttpAuthClientRequestBase> request);

    QDResult acceptToken(const IHttpAuthTokenAgentPtr& agent) override;
    QDResult tokenFailure(const QDResult& failure) override;

private:
    const httpclient::HttpListenerForwarder<IHttpAuthTokenConsumer, HttpAuthClientRequestBase> forwarder_;
};

}  // namespace comm::http::auth
