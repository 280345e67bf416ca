// Reads an authorizer's persisted state block and chooses the factory of its first context: a
// fresh one, one that refreshes first, or one restored with its live access token. Immutable;
// used once, while the authorizer is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/authorizer/ITokenAgentFactory.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/state/IAuthStateDeserializer.h"
#include "comm/oauth/state/IPersistCryptoAgent.h"
#include "comm/oauth/state/IPersistedContextParser.h"
#include "comm/oauth/state/IPersistedTokenAgentParser.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class PersistedContextParser : public IPersistedContextParser {
public:
    PersistedContextParser(const IAuthStateDeserializerPtr& deserializer,
                           const ITokenAgentFactoryPtr& tokenAgentFactory,
                           const IPersistCryptoAgentPtr& cryptoAgent,
                           const IPersistedTokenAgentParserPtr& tokenAgentParser,
                           const IAuthClockPtr& clock = IAuthClock::system());

    // A block that cannot be read: when strict, 2005 "Invalid persistent data" with the failure as
    // its cause; otherwise logged at debug level and a fresh context's factory. A token agent
    // that cannot be made again only turns a restored context into one that refreshes first.
    QDResult parse(const uint8_t* data, size_t size, bool strict,
                   IAuthorizationContextFactoryPtr& factory) override;

private:
    // The factory the readable state calls for.
    IAuthorizationContextFactoryPtr factoryFor(const QDString& refreshToken,
                                               const AuthAccessInfo& accessInfo);

    const IAuthStateDeserializerPtr deserializer_;
    const ITokenAgentFactoryPtr tokenAgentFactory_;
    const IPersistCryptoAgentPtr cryptoAgent_;
    const IPersistedTokenAgentParserPtr tokenAgentParser_;
    const IAuthClockPtr clock_;
};

}  // namespace comm::http::auth
