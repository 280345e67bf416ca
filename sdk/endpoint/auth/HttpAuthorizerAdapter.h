// The public authoriser (IHttpAuthorizer) over one of the OAuth layer's authorisers and the client
// session it was made over, both shared: hands token agents, the persisted state and revocations
// across the boundary, and keeps the host's delegates registered with the internal authoriser. A token
// request or revoke it accepted runs to its end even when the host lets go of it first, or fails at the
// library's stop (see sdk::api::AcceptedOperation). Made by the authoriser factories with count 0 (see
// RefCounted), in one run of the library; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "endpoint/auth/HttpAuthUpdateListenerAdapter.h"
#include "endpoint/auth/IHttpAuthorizerInternal.h"
#include "endpoint/sdk/api/AcceptedOperation.h"
#include "endpoint/sdk/api/types/RefCounted.h"
#include "qdrt/memory/QDWeakList.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace endpoint::auth {

class HttpAuthorizerAdapter : public sdk::api::types::RefCounted<IHttpAuthorizerInternal> {
public:
    // authorizer must not be null; clientSession is the one the authoriser sends through; run is the
    // library run (sdk::api::RunNumber) it is made in.
    HttpAuthorizerAdapter(comm::httpclient::IHttpClientSessionPtr clientSession,
                          comm::http::auth::IHttpAuthorizerPtr authorizer, uint64_t run);
    // Removes the delegates still added from the internal authoriser, which may outlive this adapter in
    // an authorised session, so that it never calls a listener the host let go with the authoriser.
    // A token request or revoke under way keeps the internal authoriser, whose end would cancel it,
    // until its host has heard the outcome (at the latest at the library's stop).
    ~HttpAuthorizerAdapter() override;
    HttpAuthorizerAdapter(const HttpAuthorizerAdapter&) = delete;
    HttpAuthorizerAdapter& operator=(const HttpAuthorizerAdapter&) = delete;

    vantor::RCode requestTokenAgent(vantor::auth::IHttpTokenConsumer* consumer) override;
    // The block is secure: its bytes (the refresh token) are wiped when the last reference goes.
    vantor::RCode getPersistentState(vantor::types::IMemBlock*& state) override;
    vantor::RCode revoke(vantor::auth::IOAuthRevokeHandler* handler) override;
    vantor::RCode addDelegate(vantor::auth::IHttpAuthUpdateListener* listener) override;
    vantor::RCode removeDelegate(vantor::auth::IHttpAuthUpdateListener* listener) override;

    comm::httpclient::IHttpClientSessionPtr getClientSession() override { return clientSession_; }
    comm::http::auth::IHttpAuthorizerPtr getHttpAuthorizer() override { return authorizer_; }

private:
    using Delegates =
        std::map<vantor::auth::IHttpAuthUpdateListener*, std::shared_ptr<HttpAuthUpdateListenerAdapter>>;

    // Accepts operation for the stop and for this adapter's end, then starts it with start (a call of
    // the internal authoriser that hands operation over): 2000 when its host is to hear its outcome,
    // 2007 once the library's run this adapter was made in has ended, or start's refusal.
    template <class Start>
    vantor::RCode acceptAndStart(const std::shared_ptr<sdk::api::AcceptedOperation>& operation, Start start);

    const comm::httpclient::IHttpClientSessionPtr clientSession_;
    const comm::http::auth::IHttpAuthorizerPtr authorizer_;  // never null
    const uint64_t run_;
    // Guards delegates_. The internal authoriser is called with it released: its listeners may call
    // back into this adapter while another thread adds a delegate.
    QDThreadMutex mutex_;
    Delegates delegates_;
    // The token requests and revokes the internal authoriser accepted, held weakly: it holds those that
    // have not ended.
    QDWeakList<sdk::api::AcceptedOperation> accepted_;
};

}  // namespace endpoint::auth
