// The one authorizer of the OAuth layer: hands out the context's token agent while it is valid,
// otherwise runs one token flow at a time (refresh when a refresh token is held, else the initial
// flow: password or code-grant sign-in) and serves every consumer that asked meanwhile from it;
// revokes the tokens, writes the persisted state and passes update listeners to the context.
//
// Owns its three flow factories, its context, its persist context agent and the running flow;
// always made inside a shared pointer (make_shared), whose weak self the flows hold as their
// callback. Destroying it cancels the running flow. Any thread; flows call back on the thread that
// delivers their outcome.
//
// Locks: the authorizer's recursive mutex is taken before the context's, never after it. The
// context's update listeners run while the authorizer's mutex is held (a listener may call back
// into the authorizer on its own thread). Consumers, revoke handlers and flow starts are called with
// no mutex held, in ascending order of the consumer's address.
#pragma once

#include <map>
#include <memory>

#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IAuthorizationFlowCallback.h"
#include "comm/oauth/flow/IOAuthInitialFlowFactory.h"
#include "comm/oauth/flow/IOAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/IOAuthRevokeFlowFactory.h"
#include "comm/oauth/state/IAuthorizationContext.h"
#include "comm/oauth/state/IPersistContextAgent.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::http::auth {

class OAuthAuthorizer : public IHttpAuthorizer,
                        public IAuthorizationFlowCallback,
                        public std::enable_shared_from_this<OAuthAuthorizer> {
public:
    OAuthAuthorizer(IOAuthInitialFlowFactoryPtr initialFlowFactory,
                    IOAuthRefreshFlowFactoryPtr refreshFlowFactory,
                    IOAuthRevokeFlowFactoryPtr revokeFlowFactory, IAuthorizationContextPtr context,
                    IPersistContextAgentPtr persistContextAgent);
    // Cancels the running flow, a started revoke included.
    ~OAuthAuthorizer() override;
    OAuthAuthorizer(const OAuthAuthorizer&) = delete;
    OAuthAuthorizer& operator=(const OAuthAuthorizer&) = delete;

    // A valid token goes to consumer at once, on this thread; otherwise consumer waits for the
    // running flow, or for a new one (refresh when a refresh token is held, else the initial flow).
    // A consumer already waiting keeps its single place. 2035 without text (passed up) once revoked;
    // a flow that cannot be created or started: its failure with "Error occurred", consumer is not
    // called, and when start failed every other waiting consumer hears it through tokenFailure.
    QDResult requestToken(const IHttpAuthTokenConsumerPtr& consumer) override;
    // The persist context agent's block; 2035 without text once revoked; its failures passed up.
    QDResult getPersistentState(QDMemBlock& state) override;
    // Revokes the refresh token, else the access token; handler hears the revoke flow's outcome.
    // While a flow runs the revoke waits for it (2000) and follows its end, whichever way it ends.
    // Revoked from this call on, whatever it answers: 2035 "Authorizer already revoked" on a second
    // call; 2035 with the check text for "hasRefreshToken || hasAccessToken || isInProgress" when
    // there is nothing to revoke; a revoke flow that cannot be created or started: its failure.
    QDResult revoke(const IHttpAuthRevokeHandlerPtr& handler) override;
    // The context's, with its failures passed up; in every state, revoked included.
    QDResult addUpdateListener(const IHttpAuthUpdateListenerPtr& listener) override;
    QDResult removeUpdateListener(const IHttpAuthUpdateListenerPtr& listener) override;

    // The running flow's token response goes to the context (its update listeners hear of it under
    // the authorizer's mutex); the waiting consumers get the new agent, or the failure of taking the
    // response over with "Error occurred". A pending revoke follows.
    void onFlowSuccess(const QDJsonValue& tokenResponse) override;
    // The waiting consumers get failure unchanged; 2003 (a refresh token or grant the server no
    // longer accepts) revokes the authorizer. A pending revoke follows.
    void onFlowFailure(const QDResult& failure) override;

private:
    // Keyed by the consumer's address, so that one consumer waits once and all are served in
    // ascending address order.
    using ConsumerMap = std::map<const void*, IHttpAuthTokenConsumerPtr>;

    // 2035 without text once revoked.
    QDResult checkState();
    // With the mutex held: a revoke flow for the refresh token, else the access token, into
    // currentFlow_. nothingToRevoke tells that neither exists (no flow is made, 2000).
    QDResult createRevokeFlowHeld(const IHttpAuthRevokeHandlerPtr& handler, bool& nothingToRevoke);
    // After every end of a token flow: a revoke asked for meanwhile now revokes what the flow left
    // (the refresh token, else the access token); with nothing left its handler hears
    // onRevokeReceived. Failures to create or start the revoke go to the handler.
    void runPendingRevoke();

    const IOAuthInitialFlowFactoryPtr initialFlowFactory_;
    const IOAuthRefreshFlowFactoryPtr refreshFlowFactory_;
    const IOAuthRevokeFlowFactoryPtr revokeFlowFactory_;
    const IAuthorizationContextPtr context_;
    const IPersistContextAgentPtr persistContextAgent_;
    // Recursive; guards the four members below.
    QDThreadMutex mutex_;
    // Waiting for the running flow; empty when none runs.
    ConsumerMap waitingConsumers_;
    // The running token flow, or the revoke flow once started; empty when neither.
    IAuthorizationFlowPtr currentFlow_;
    // Set by revoke and by a flow failure with 2003; never cleared.
    bool revoked_ = false;
    // A revoke asked for while a token flow ran; empty when none waits.
    IHttpAuthRevokeHandlerPtr pendingRevoke_;
};

}  // namespace comm::http::auth
