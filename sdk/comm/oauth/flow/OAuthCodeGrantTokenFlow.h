// The initial flow of a code-grant authorizer: asks its code-grant source adapter for an
// authorization code (through the host's browser, or a code given up front), trades the code for
// tokens in a code-grant request and reports the outcome to the authorizer's callback (held
// weakly). Made for one run by OAuthCodeGrantFlowFactory; holds the adapter, the request factory
// and, while it runs, the request. The browser's outcome comes on the host's thread, the token
// request's on the thread that delivers HTTP results; the flow never holds its mutex while it
// calls out.
//
// Only the first browser outcome counts: a code or a failure that follows it is dropped, so that a
// doubled report never spends the code twice (a server refuses a reused code and revokes what it
// gave for it).
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IAuthorizationFlowCallback.h"
#include "comm/oauth/flow/IOAuthCodeGrantSourceAdapter.h"
#include "comm/oauth/flow/IOAuthCodeGrantTarget.h"
#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/flow/OAuthFlowRequestSlot.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthCodeGrantTokenFlow : public IAuthorizationFlow,
                                public IOAuthCodeGrantTarget,
                                public IOAuthRequestCallback,
                                public std::enable_shared_from_this<OAuthCodeGrantTokenFlow> {
public:
    // What the adapter holds: forwards to the flow while it lives; always answers success.
    class CodeGrantTarget : public IOAuthCodeGrantTarget {
    public:
        explicit CodeGrantTarget(std::weak_ptr<OAuthCodeGrantTokenFlow> flow) : _flow(std::move(flow)) {}
        QDResult handleCodeGrant(const QDString& authorizationCode) override;
        QDResult handleFailure(const QDResult& failure) override;

    private:
        std::weak_ptr<OAuthCodeGrantTokenFlow> _flow;
    };

    // redirectUri is the one the authorization address and the token request carry.
    OAuthCodeGrantTokenFlow(const QDString& grantUri, const QDString& clientId, const QDString& redirectUri,
                            IOAuthCodeGrantSourceAdapterPtr sourceAdapter, const QDString& scope,
                            IOAuthRequestFactoryPtr requestFactory);

    // Asks the adapter for a code; its failure is returned ("Error returned"), no callback follows.
    // An adapter that has the code at hand sends the token request before this returns.
    QDResult start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) override;
    // Final: a request running or sent later is cancelled, and nothing is reported.
    void cancel() override;
    // Sends the code-grant request unless cancelled or a browser outcome came before; a failure to
    // create or send it goes to onFlowFailure. Always success; the code is not logged.
    QDResult handleCodeGrant(const QDString& authorizationCode) override;
    // Unless cancelled or a browser outcome came before, onFlowFailure with failure unchanged.
    // Always success.
    QDResult handleFailure(const QDResult& failure) override;
    void handleResponse(const QDJsonValue& response) override;
    void handleRequestFailure(const QDResult& failure) override;

private:
    // Under the mutex: true for the first browser outcome of a flow that was not cancelled, which
    // it then marks as taken.
    bool takeBrowserOutcome();
    // The callback when the flow's outcome is to be reported; empty otherwise.
    std::shared_ptr<IAuthorizationFlowCallback> reportTo(bool finished);

    const QDString _grantUri;
    const QDString _clientId;
    const QDString _redirectUri;
    const IOAuthCodeGrantSourceAdapterPtr _sourceAdapter;
    const QDString _scope;
    const IOAuthRequestFactoryPtr _requestFactory;
    std::weak_ptr<IAuthorizationFlowCallback> _callback;  // guarded by the slot's mutex
    bool _browserAnswered = false;                        // guarded by the slot's mutex; cleared by start
    OAuthFlowRequestSlot _slot;
};

}  // namespace comm::http::auth
