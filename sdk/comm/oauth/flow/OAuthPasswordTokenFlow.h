// The initial flow of a password authorizer: asks the host's credentials source for a user name and
// password, sends them in a password request and reports the outcome to the authorizer's callback
// (held weakly). Made for one run by OAuthPasswordFlowFactory; holds the source, the request factory
// and, while it runs, the request. The credentials operations come on the host's thread, outcomes
// on the thread that delivers HTTP results; the flow never holds its mutex while it calls out.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IAuthorizationFlowCallback.h"
#include "comm/oauth/flow/IHttpCredentialsConsumer.h"
#include "comm/oauth/flow/IHttpCredentialsSource.h"
#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/flow/OAuthFlowRequestSlot.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthPasswordTokenFlow : public IAuthorizationFlow,
                               public IHttpCredentialsConsumer,
                               public IOAuthRequestCallback,
                               public std::enable_shared_from_this<OAuthPasswordTokenFlow> {
public:
    // What the host holds: forwards to the flow while it lives; always answers success.
    class CredentialsConsumer : public IHttpCredentialsConsumer {
    public:
        explicit CredentialsConsumer(std::weak_ptr<OAuthPasswordTokenFlow> flow) : _flow(std::move(flow)) {}
        QDResult acceptCredentials(const QDString& userName, const QDString& password) override;
        QDResult credentialsNotAvailable(const QDResult& failure) override;

    private:
        std::weak_ptr<OAuthPasswordTokenFlow> _flow;
    };

    OAuthPasswordTokenFlow(IHttpCredentialsSourcePtr credentialsSource, const QDString& scope,
                           IOAuthRequestFactoryPtr requestFactory);

    // Asks the source for credentials for the scope; its failure is returned, no callback follows.
    QDResult start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) override;
    // Final: a request running or sent later is cancelled, and nothing is reported.
    void cancel() override;
    // Sends the password request unless cancelled; a failure to create or send it goes to
    // onFlowFailure. Always success; nothing is logged.
    QDResult acceptCredentials(const QDString& userName, const QDString& password) override;
    // Unless cancelled, onFlowFailure with the host's failure and the line "Error occurred".
    QDResult credentialsNotAvailable(const QDResult& failure) override;
    void handleResponse(const QDJsonValue& response) override;
    void handleRequestFailure(const QDResult& failure) override;

private:
    // The callback when the flow's outcome is to be reported; empty otherwise.
    std::shared_ptr<IAuthorizationFlowCallback> reportTo(bool finished);

    const IHttpCredentialsSourcePtr _credentialsSource;
    const QDString _scope;
    const IOAuthRequestFactoryPtr _requestFactory;
    std::weak_ptr<IAuthorizationFlowCallback> _callback;  // guarded by the slot's mutex
    OAuthFlowRequestSlot _slot;
};

}  // namespace comm::http::auth
