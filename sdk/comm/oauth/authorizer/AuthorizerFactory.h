// Wires one OAuthAuthorizer: adds the collaborators every authorizer shares in kind (token agent
// factory, persistence agents), restores the authorisation context from the persisted state and
// reads the process-wide configuration once. Stateless; the provider calls it on its caller's
// thread, and it takes no lock.
#pragma once

#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/flow/IOAuthInitialFlowFactory.h"
#include "comm/oauth/flow/IOAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/IOAuthRevokeFlowFactory.h"
#include "comm/oauth/state/IAuthStateDeserializer.h"
#include "comm/oauth/state/IAuthStateSerializer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class AuthorizerFactory {
public:
    // A new authorizer over a context restored from persistedState (possibly empty): a state that
    // cannot be read starts fresh, or fails with 2005 "Invalid persistent data" when strict. The
    // configuration's persist-access-token flag and crypto agent are taken as they are now. Without
    // a configuration, 2035 with the check text for "g_AuthConfig.get() != nullptr", and for
    // "cryptoAgent != nullptr" without its crypto agent; the context's
    // failures passed up; 2004 when memory runs out. authorizer is assigned only on success; a
    // failure leaves nothing behind. The clock serves the context and the persistence agents.
    static QDResult createAuthorizer(const QDMemBlock& persistedState,
                                     const IOAuthInitialFlowFactoryPtr& initialFlowFactory,
                                     const IOAuthRefreshFlowFactoryPtr& refreshFlowFactory,
                                     const IOAuthRevokeFlowFactoryPtr& revokeFlowFactory,
                                     const IAuthStateSerializerPtr& serializer,
                                     const IAuthStateDeserializerPtr& deserializer, bool strict,
                                     IHttpAuthorizerPtr& authorizer,
                                     const IAuthClockPtr& clock = IAuthClock::system());
};

}  // namespace comm::http::auth
