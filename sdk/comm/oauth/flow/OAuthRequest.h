// One exchange of the OAuth layer with the authorization server: a form POST to the token or the
// revocation endpoint with the client authenticated by HTTP Basic, whose answer becomes one call of
// the flow's IOAuthRequestCallback (held weakly): the parsed token response, or a failure from the
// OAuth error table, the status or the transport.
//
// Holds the client session (shared) and, while an exchange runs, the exchange; the session holds
// only a HttpExchangeListenerShim, which holds this request weakly, so the flow that drops its
// request loses the outcome and the exchange runs to its end unheard. send and cancel run on the
// flow's threads, outcomes arrive on the session's notify worker; the mutex guards the exchange,
// its listener and the cancelled flag, and no callback is made while it is held.
//
// Secrets (the client secret, the form's values, the encoded body, the Basic value) are secure
// texts and blocks and are never logged. The parsed answer is a secure copy whose strings are
// wiped once the callback returns: a callback keeps a copy of its own of whatever it needs later.
#pragma once

#include <memory>

#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/flow/IOAuthRequest.h"
#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "qdrt/url/QDQueryString.h"

namespace comm::http::auth {

class OAuthRequest : public IOAuthRequest, public std::enable_shared_from_this<OAuthRequest> {
public:
    // The listener the client session holds: forwards the outcome while the request lives, and
    // does nothing once it is gone. Both operations answer 2000.
    class HttpExchangeListenerShim : public IHttpExchangeListener {
    public:
        explicit HttpExchangeListenerShim(std::weak_ptr<OAuthRequest> request)
            : _request(std::move(request)) {}

        QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override;
        QDResult handleFailure(const QDResult& failure) override;

    private:
        std::weak_ptr<OAuthRequest> _request;
    };

    // Request timeout of every exchange: 30000 ms.
    static constexpr uint32_t kTimeoutMs = 30000;

    // expectsJson: true for the three grants (a 200 must carry JSON), false for the revocation
    // (any 200 is success). An empty client identifier sends no "Authorization". The client
    // secret is kept secure; the form's values come secure from the factory. Sends nothing.
    OAuthRequest(httpclient::IHttpClientSessionPtr session, const QDString& address,
                 const QDQueryString& form, const QDString& clientId, const QDString& clientSecret,
                 std::weak_ptr<IOAuthRequestCallback> callback, bool expectsJson);

    // Starts the exchange: 2000, the outcome comes later through the callback. 2035 "Token request
    // already in progress" while one runs (it goes on undisturbed); a failure to build the body or
    // the exchange is handed up and leaves no exchange.
    QDResult send() override;
    // The first call after a send cancels the running exchange and drops it; the callback then hears
    // nothing of it. Later calls do nothing; a later send starts afresh.
    void cancel() override;

    // The value of the "Authorization" header: "Basic " and the Base64 of "<id>:<secret>" (secure).
    // Logs "Invalid client ID: %s" as a warning for an identifier holding ":", and goes on.
    QDResult _getClientAuthenticationValue(QDString& value) const;

private:
    friend class OAuthRequestTestPeer;

    // The shim's two forwards; answers of a listener other than the current one are stale.
    void onExchangeSuccess(const HttpExchangeListenerShim& from, const HttpResponse& response,
                           const QDMemBlock& body);
    void onExchangeFailure(const HttpExchangeListenerShim& from, const QDResult& failure);
    // Under the mutex: whether the outcome of from is to be heard, dropping the exchange it ends.
    bool takeOutcome(const HttpExchangeListenerShim& from);

    // The request value: POST to the address with the form's type and the client authentication.
    QDResult buildRequest(HttpRequest& request) const;
    // The answer as the callback hears it: success with the parsed value in json, or the failure.
    QDResult interpretAnswer(const HttpResponse& response, const QDMemBlock& body, QDJsonValue& json) const;
    // The failure of a 401's first Basic challenge with an "error" parameter; success when none has.
    static QDResult basicChallengeFailure(const HttpResponse& response);
    // The failure of an OAuth error response (2020 without a string "error").
    static QDResult errorResponseFailure(const QDJsonValue& json);

    const httpclient::IHttpClientSessionPtr _session;
    const QDString _address;  // the token or the revocation endpoint
    const QDQueryString _form;
    const QDString _clientId;
    const QDString _clientSecret;  // secure
    const std::weak_ptr<IOAuthRequestCallback> _callback;
    const bool _expectsJson;

    QDThreadMutex _mutex;
    IHttpExchangePtr _exchange;                           // the exchange in flight; empty when none
    std::shared_ptr<HttpExchangeListenerShim> _listener;  // the running exchange's; empty when none
    bool _cancelled = false;
};

}  // namespace comm::http::auth
