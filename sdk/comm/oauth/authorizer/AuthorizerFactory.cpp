/*
 * Builds an OAuthAuthorizer from a persisted state and the flow factories a caller passes in. It
 * reads the process-wide configuration first and refuses with eBadState when there is none. It
 * then makes the token-agent helpers, parses the persisted state through the configured crypto
 * agent into a context factory, and creates the first authorization context from it. A persist
 * agent built from the serializer, the persist-access-token flag and the same crypto agent handles
 * later states. Each step returns its error at once, so authorizer is assigned only after all of
 * them succeed.
 */
#include "comm/oauth/authorizer/AuthorizerFactory.h"

#include <memory>

#include "comm/oauth/authorizer/OAuthAuthorizer.h"
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/config/AuthConfiguration.h"
#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/state/PersistContextAgent.h"
#include "comm/oauth/state/PersistTokenAgentFactory.h"
#include "comm/oauth/state/PersistedContextParser.h"
#include "comm/oauth/state/PersistedTokenAgentParser.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult AuthorizerFactory::createAuthorizer(const QDMemBlock& persistedState,
                                             const IOAuthInitialFlowFactoryPtr& initialFlowFactory,
                                             const IOAuthRefreshFlowFactoryPtr& refreshFlowFactory,
                                             const IOAuthRevokeFlowFactoryPtr& revokeFlowFactory,
                                             const IAuthStateSerializerPtr& serializer,
                                             const IAuthStateDeserializerPtr& deserializer, bool strict,
                                             IHttpAuthorizerPtr& authorizer, const IAuthClockPtr& clock) {
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    if (config == nullptr) {
        // Reported as a check failure, so the text takes the Parameter check layout that the
        // provider tests match.
        return qdCheckFailure(QDError::eBadState, "g_AuthConfig.get() != nullptr", QD_LOCATION);
    }
    ITokenAgentFactoryPtr tokenAgentFactory;
    IPersistTokenAgentFactoryPtr persistTokenAgentFactory;
    IPersistedTokenAgentParserPtr tokenAgentParser;
    QD_RETURN_IF_ERROR(authMakeShared<TokenAgentFactory>(tokenAgentFactory));
    QD_RETURN_IF_ERROR(authMakeShared<PersistTokenAgentFactory>(persistTokenAgentFactory));
    QD_RETURN_IF_ERROR(authMakeShared<PersistedTokenAgentParser>(tokenAgentParser));
    // The parser and the persist agent both get this same agent.
    const IPersistCryptoAgentPtr cryptoAgent = config->getPersistCryptoAgent();
    QD_CHECK_STATE(cryptoAgent != nullptr);

    IPersistedContextParserPtr parser;
    QD_RETURN_IF_ERROR(authMakeShared<PersistedContextParser>(parser, deserializer, tokenAgentFactory,
                                                              cryptoAgent, tokenAgentParser, clock));
    IAuthorizationContextFactoryPtr contextFactory;
    // strict is passed through to the parser unchanged; the context factory it yields makes the
    // first context.
    QD_RETURN_IF_ERROR(
        parser->parse(persistedState.getData(), persistedState.getSize(), strict, contextFactory));
    IAuthorizationContextPtr context;
    QD_RETURN_IF_ERROR(contextFactory->createContext(context));

    IPersistContextAgentPtr persistContextAgent;
    QD_RETURN_IF_ERROR(authMakeShared<PersistContextAgent>(persistContextAgent, serializer,
                                                           config->getPersistAccessToken(), cryptoAgent,
                                                           persistTokenAgentFactory, clock));
    // Building into a local keeps the caller's authorizer untouched on any failure.
    IHttpAuthorizerPtr made;
    QD_RETURN_IF_ERROR(authMakeShared<OAuthAuthorizer>(made, initialFlowFactory, refreshFlowFactory,
                                                       revokeFlowFactory, context, persistContextAgent));
    authorizer = made;
    return QDError::eNoError;
}

}  // namespace comm::http::auth
