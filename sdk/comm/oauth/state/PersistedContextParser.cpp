/*
 * Turns a persisted block back into the factory for an authorizer's first context. parse removes
 * the frame with the crypto agent and then hands the state to the injected deserializer. The first
 * of those two failures decides the outcome: when strict it is wrapped and returned, otherwise it
 * is logged and a fresh-context factory is used. factoryFor then picks one of three factories from
 * what the state holds, using the token agent parser and the clock to decide whether a stored
 * access token can still serve.
 */
#include "comm/oauth/state/PersistedContextParser.h"

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "comm/oauth/state/FullAuthorizationContextFactory.h"
#include "comm/oauth/state/NewContextFactory.h"
#include "comm/oauth/state/RefreshTokenContextFactory.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

PersistedContextParser::PersistedContextParser(const IAuthStateDeserializerPtr& deserializer,
                                               const ITokenAgentFactoryPtr& tokenAgentFactory,
                                               const IPersistCryptoAgentPtr& cryptoAgent,
                                               const IPersistedTokenAgentParserPtr& tokenAgentParser,
                                               const IAuthClockPtr& clock)
    : deserializer_(deserializer),
      tokenAgentFactory_(tokenAgentFactory),
      cryptoAgent_(cryptoAgent),
      tokenAgentParser_(tokenAgentParser),
      clock_(clock) {}

QDResult PersistedContextParser::parse(const uint8_t* data, size_t size, bool strict,
                                       IAuthorizationContextFactoryPtr& factory) {
    QDMemBlock state;
    QDString refreshToken;
    AuthAccessInfo accessInfo;
    QDResult read = AuthStateFrame::read(data, size, *cryptoAgent_, state);
    // The deserializer runs only on a state that was read from its frame, so read ends up holding
    // whichever of the two failed first.
    if (!read._isQDResultError()) {
        read = deserializer_->deserialize(state.getData(), state.getSize(), refreshToken, accessInfo);
    }
    if (!read._isQDResultError()) {
        factory = factoryFor(refreshToken, accessInfo);
        return QDError::eNoError;
    }
    if (strict) {
        // The original failure is kept as the cause, so its text still shows in the returned
        // message, as the strict tests check.
        return QDResult(read, QDError::eBadParameter, "Invalid persistent data", QD_LOCATION);
    }
    // The failure's text names only the layer that refused, never the block's content.
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Failed to parse persisted authorization context: %s",
                  read.getText());
    // Lenient mode never fails: an unreadable block costs the stored tokens and the authorizer
    // starts fresh.
    factory = std::make_shared<NewContextFactory>(tokenAgentFactory_, clock_);
    return QDError::eNoError;
}

IAuthorizationContextFactoryPtr PersistedContextParser::factoryFor(const QDString& refreshToken,
                                                                   const AuthAccessInfo& accessInfo) {
    // An empty refresh token means there is nothing to resume, even when access information was
    // stored with it.
    if (refreshToken.isEmpty() == QDStatus::eYes) {
        return std::make_shared<NewContextFactory>(tokenAgentFactory_, clock_);
    }
    // Strictly greater: an expiry equal to the clock counts as ended. Ended or invalid information
    // never reaches the token agent parser, which the counting-parser test checks.
    if (accessInfo.isValid() && accessInfo.getExpirationTime() > clock_->wallMilliseconds()) {
        IHttpAuthTokenAgentPtr agent;
        // An agent that cannot be made again costs only the access token: the context refreshes.
        if (!tokenAgentParser_->parse(accessInfo, agent)._isQDResultError()) {
            // An agent that was made but lacks the persist interface also falls back to
            // refreshing.
            if (const auto persistable = std::dynamic_pointer_cast<IHttpAuthTokenAgentPersist>(agent)) {
                return std::make_shared<FullAuthorizationContextFactory>(
                    tokenAgentFactory_, refreshToken, accessInfo.getExpirationTime(), persistable, clock_);
            }
        }
    }
    // Reached for invalid, ended, unparsable or non-persistable access information: only the
    // refresh token survives.
    return std::make_shared<RefreshTokenContextFactory>(tokenAgentFactory_, refreshToken, clock_);
}

}  // namespace comm::http::auth
