// What the three kinds of client request share: the caller's request and body, the absolute address
// asked for now and those visited, the parse of that address, and the decision whether a redirect
// answer is followed. A kind adds its caller's listener, its inner request's handle and the
// forwarding of that request's events.
// Owned by the caller's handle alone (a kind is made with std::make_shared by the client session);
// holds its session, body, redirect listener and provider factory. Whatever runs below it (a
// failure's report, the inner request) holds it only weakly, through a shim, so dropping the handle
// ends it silently. Built and started on the caller's thread, which parses the address and makes
// the inner request; a failure to do so is reported, and the inner request's events and every
// redirect run, on the session's "Notify" worker; cancel comes from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpIoProviderFactory.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/http/IHttpUriParseListener.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jhttp/JHttpUrl.h"

namespace comm::httpclient {

class HttpClientRequestBase : public http::IHttpUriParseListener {
public:
    class HttpUriParseListenerShim;

    // Redirects followed by one request before the next one fails with 2034 (20).
    static constexpr uint32_t kMaxRedirects = 20;

    // Copies the caller's request. body and redirectListener may be empty.
    HttpClientRequestBase(http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
                          http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies,
                          bool followRedirects, IHttpClientRedirectListenerPtr redirectListener);

    // Parses the current address at once and records it as visited, in its normal form when it
    // parses (lower-cased scheme and host, no default port; else as given): an address that parses
    // makes the inner request now, one that does not has its failure reported later, as does a
    // failure to make the inner request. 2000, or the session's refusal passed up (2035 after its shutdown);
    // 2035 for a request no shared pointer holds. The outcome comes later through the kind's
    // listener, never on the calling thread.
    QDResult start();
    // Keeps the parse and finds the scheme's provider factory, then makes the inner request; a
    // failure goes to onUriParseFailure. Nothing once cancelled. Always 2000.
    QDResult onUriParsed(const QDString& scheme, const QDString& hostPort,
                         const io::ffo::CFFOAddressSet& servers, const QDString& resource) override;
    // Makes the kind's inner request over the provider factory of the last parse, unless cancelled:
    // 2000 (also when cancelled), or the failure to report to the caller, passed up.
    virtual QDResult createInnerRequest() = 0;
    // The request's own shared pointer; empty when no shared pointer holds it.
    virtual std::shared_ptr<HttpClientRequestBase> getSelf() = 0;

    // Decides on a redirect answer: true when the redirect is being followed (the new address is
    // parsing and the outcome comes later). False otherwise, with result 2000 when the answer itself
    // is the outcome, or the failure to report: 2025 without a location, 2017 for a location that is
    // malformed or not absolute, 2034 for a loop or past kMaxRedirects, 2008 "Redirect to plain HTTP
    // refused" for an allowed redirect from https to http while nothing serves http.
    bool handleRedirect(const http::HttpResponse& response, QDResult& result);
    // Makes every later parse outcome and inner-request creation do nothing.
    void markCancelled();
    // Whether cancel has been called.
    bool isCancelled();
    // 301, 302, 303 or 307.
    static bool isRedirectStatus(const http::HttpResponse& response);
    // The value of the first "location" header, its name in any case; false when there is none.
    static bool findLocation(const http::HttpResponse& response, QDString& location);

protected:
    // Holds _mutex while the kind makes its inner request, unless cancelled (then 2000, nothing
    // made). create's failure passes up.
    template <typename Create>
    QDResult createUnlessCancelled(Create create) {
        QDMutexLock lock(_mutex);
        if (_isCancelled) {
            return QDError::eNoError;
        }
        QD_RETURN_IF_ERROR(create());
        return QDError::eNoError;
    }
    // Empties the kind's inner handle under _mutex: the caller's cancel may run at the same time.
    template <typename Handle>
    void dropInner(std::shared_ptr<Handle>& inner) {
        QDMutexLock lock(_mutex);
        inner.reset();
    }
    // Tells the caller of an answer its inner request handed over: nothing while a redirect of it is
    // followed, else listener's handleFailure with the redirect's failure, or report(listener) with
    // the answer itself. The listener's answers are ignored.
    template <typename Listener, typename Report>
    void decide(const http::HttpResponse& response, Listener& listener, Report report) {
        QDResult outcome;
        if (handleRedirect(response, outcome)) {
            return;
        }
        if (outcome._isQDResultError()) {
            static_cast<void>(listener.handleFailure(outcome));
        } else {
            static_cast<void>(report(listener));
        }
    }
    // The kind's cancel: cancels and drops the inner request when there is one, and marks the
    // request cancelled, so that neither a pending parse nor an answer already on its way starts
    // anything new. Always 2000.
    template <typename Handle>
    QDResult cancelInner(std::shared_ptr<Handle>& inner) {
        QDMutexLock lock(_mutex);
        if (inner != nullptr) {
            // The inner request reports what was already handed over; nothing else follows.
            static_cast<void>(inner->cancel());
            inner.reset();
        }
        markCancelled();
        return QDError::eNoError;
    }

    // Recursive; guards _inner of the kinds and _isCancelled against cancel on the caller's thread,
    // and the parse's results against createInnerRequest. Never held while a caller's listener runs.
    QDThreadMutex _mutex;
    const http::IHttpSessionOpaquePtr _session;  // the client session's; may be empty (its start fails)
    QDString _currentUri;                        // the absolute address requested now
    std::set<std::string> _visitedUris;          // requested since the last change of method, exact bytes
    http::HttpRequest _request;                  // what is sent: host and uri from the last parse
    http::IHttpBodyUploadPtr _bodyUpload;        // empty: no body, or dropped by a 302 or 303
    const uint32_t _timeoutMs;                   // ms; one exchange's, 0xFFFFFFFF waits for ever
    const IHttpClientRedirectListenerPtr _redirectListener;  // may be empty
    io::ffo::CFFOAddressSet _addressSet;                     // of the last parse
    http::IHttpIoProviderFactoryPtr _providerFactory;        // of the last parse's scheme
    const bool _useCookies;                                  // the inner requests use the session's jar
    const bool _followRedirects;
    bool _isCancelled = false;    // set by cancel, never cleared
    uint32_t _redirectCount = 0;  // redirects followed so far, up to kMaxRedirects

private:
    // Keeps a parsed address and makes the inner request for it: 2000 (also when cancelled), or
    // the failure to report: 2008 for a scheme without a provider factory, or the factory's or
    // provider's refusal passed up.
    QDResult useAddress(const QDString& scheme, const QDString& hostPort,
                        const io::ffo::CFFOAddressSet& servers, const QDString& resource);
    // Starts the kept body again for the next address: 2000 for no body or one without bytes; the
    // failure to get its reader or to rewind passes up.
    QDResult rewindBody();
    // Leaves the headers that describe a body that is no longer sent.
    void dropBodyHeaders();
    // Leaves the credentials the caller set, which were meant for the old origin only.
    void dropCredentials();
    // Whether an I/O provider factory is registered for scheme.
    static bool isSchemeServed(const QDString& scheme);
    // Whether two parsed addresses share scheme, host and port.
    static bool sameOrigin(const sockets::jhttp::JHttpUrl& a, const sockets::jhttp::JHttpUrl& b);
};

// Hands the parse outcome to its request while the request exists; answers 2035 without text once
// it has gone. Owned by the parse it was given to.
class HttpClientRequestBase::HttpUriParseListenerShim : public http::IHttpUriParseListener {
public:
    // face is the request's parse-listener face, valid while request can be locked.
    HttpUriParseListenerShim(http::IHttpUriParseListener* face, std::weak_ptr<HttpClientRequestBase> request);

    QDResult onUriParsed(const QDString& scheme, const QDString& hostPort,
                         const io::ffo::CFFOAddressSet& servers, const QDString& resource) override;
    QDResult onUriParseFailure(const QDResult& failure) override;

private:
    const HttpListenerForwarder<http::IHttpUriParseListener, HttpClientRequestBase> forwarder_;
};

}  // namespace comm::httpclient
