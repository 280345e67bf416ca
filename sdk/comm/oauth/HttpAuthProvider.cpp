/*
 * Builds the OAuth layer's authorizers and authorised sessions, and starts and ends the
 * process-wide auth configuration they depend on. Each authorizer is put together from the same
 * parts: a request factory, an initial flow factory (password or code grant), and a state
 * serializer and deserializer. createOver then adds the refresh and revoke flow factories and
 * hands everything to AuthorizerFactory with the provider's clock. The two code-grant entry points
 * differ only in their source adapter and persisted state, so they share createCodeGrant. Every
 * authorizer operation checks the configuration first, so initialize must run before them.
 */
#include "comm/oauth/HttpAuthProvider.h"

#include <cstring>
#include <list>
#include <memory>
#include <set>

#include "comm/oauth/authorizer/AuthorizerFactory.h"
#include "comm/oauth/config/AuthConfiguration.h"
#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/flow/OAuthCodeGrantFlowFactory.h"
#include "comm/oauth/flow/OAuthCodeGrantSourceAdapter.h"
#include "comm/oauth/flow/OAuthPasswordFlowFactory.h"
#include "comm/oauth/flow/OAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/OAuthRequestFactory.h"
#include "comm/oauth/flow/OAuthRevokeFlowFactory.h"
#include "comm/oauth/flow/TokenCodeGrantSourceAdapter.h"
#include "comm/oauth/session/HttpAuthClientSession.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "comm/oauth/state/CodeGrantStateDeserializer.h"
#include "comm/oauth/state/CodeGrantStateSerializer.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "comm/oauth/state/PasswordStateDeserializer.h"
#include "comm/oauth/state/PasswordStateSerializer.h"
#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JHttpUrlParser.h"

namespace comm::http::auth {

namespace {

// The redirect mode whose requests carry the configured redirect URI.
constexpr uint32_t kNormalRedirect = 0;

// The types getPersistentStateType answers.
constexpr uint32_t kPasswordStateType = 0;
constexpr uint32_t kCodeGrantStateType = 1;

// Token order of a normalised scope: unsigned bytes, as strcmp compares them.
struct ScopeTokenOrder {
    // A strict weak order over C strings, so a set keyed by it treats equal byte strings as one
    // element. This is what drops duplicate scope tokens: "read write read" keeps one "read".
    bool operator()(const QDString& left, const QDString& right) const {
        return std::strcmp(left.c_str(), right.c_str()) < 0;
    }
};

}  // namespace

QDResult HttpAuthProvider::initialize() {
    // The agent is made before the configuration, but installed only if createInstance succeeds.
    // If a configuration already exists, the early return discards this agent and the existing
    // configuration keeps its own.
    const IPersistCryptoAgentPtr agent = std::make_shared<NullPersistCryptoAgent>();
    QD_RETURN_IF_ERROR(AuthConfiguration::createInstance());
    // Must follow createInstance, because setPersistCryptoAgent looks the configuration up and
    // would only log and drop the agent if there were none yet.
    setPersistCryptoAgent(agent);
    return QDError::eNoError;
}

void HttpAuthProvider::terminate() {
    AuthConfiguration::destroyInstance();
}

void HttpAuthProvider::setPersistAccessToken(bool persistAccessToken) {
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    // The configuration is looked up on every call, so a setter called before initialize or after
    // terminate changes nothing.
    if (config == nullptr) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "No auth configuration: the persist-access-token setting is dropped");
        return;
    }
    config->setPersistAccessToken(persistAccessToken);
}

void HttpAuthProvider::setPersistCryptoAgent(const IPersistCryptoAgentPtr& agent) {
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    if (config == nullptr) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "No auth configuration: the persist crypto agent is dropped");
        return;
    }
    // Persisting must always find an agent, so an empty one means "leave the bytes as they are".
    config->setPersistCryptoAgent(agent != nullptr ? agent : std::make_shared<NullPersistCryptoAgent>());
}

QDResult HttpAuthProvider::createPasswordAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                                    const QDString& tokenUri, const QDString& revokeUri,
                                                    const QDString& clientId, const QDString& clientSecret,
                                                    const QDString& scope,
                                                    const IHttpCredentialsSourcePtr& credentialsSource,
                                                    const QDMemBlock& persistedState,
                                                    IHttpAuthorizerPtr& authorizer) {
    // Checks run in a fixed order (configuration, token URI, revoke URI, credentials source), and
    // the first failure is returned. authorizer stays untouched until createOver succeeds, because
    // every earlier failure returns before it is reached.
    QD_RETURN_IF_ERROR(checkConfiguration());
    QD_RETURN_IF_ERROR(checkAddress(tokenUri));
    QD_RETURN_IF_ERROR(checkAddress(revokeUri));
    // Every sign-in would call it.
    QD_CHECK_PARAMETER(credentialsSource != nullptr);
    // One normalised scope goes to the request factory, the flow factory, the serializer and the
    // deserializer alike. Scopes that differ only in token order or duplicates therefore build the
    // same collaborators.
    const QDString normalizedScope = normalizeScope(scope);

    IOAuthRequestFactoryPtr requests;
    IOAuthInitialFlowFactoryPtr passwordFlows;
    IAuthStateSerializerPtr serializer;
    IAuthStateDeserializerPtr deserializer;
    QD_RETURN_IF_ERROR(authMakeShared<OAuthRequestFactory>(requests, session, tokenUri, revokeUri, clientId,
                                                           clientSecret, normalizedScope));
    QD_RETURN_IF_ERROR(authMakeShared<OAuthPasswordFlowFactory>(passwordFlows, credentialsSource, requests,
                                                                normalizedScope));
    QD_RETURN_IF_ERROR(authMakeShared<PasswordStateSerializer>(serializer, tokenUri, normalizedScope));
    QD_RETURN_IF_ERROR(authMakeShared<PasswordStateDeserializer>(deserializer, tokenUri, normalizedScope));
    // strict is false here, whatever the persisted state holds.
    QD_RETURN_IF_ERROR(createOver(requests, passwordFlows, normalizedScope, serializer, deserializer,
                                  persistedState, false, authorizer));
    return QDError::eNoError;
}

QDResult HttpAuthProvider::createCodeGrantAuthorizer(
    const httpclient::IHttpClientSessionPtr& session, const QDString& grantUri, const QDString& tokenUri,
    const QDString& revokeUri, const QDString& clientId, const QDString& clientSecret,
    const QDString& redirectUri, uint32_t redirectMode, const QDString& scope,
    const IHttpCodeGrantSourcePtr& source, const QDMemBlock& persistedState, IHttpAuthorizerPtr& authorizer) {
    QD_RETURN_IF_ERROR(checkConfiguration());
    QD_RETURN_IF_ERROR(checkCodeGrantUris(grantUri, tokenUri, revokeUri, redirectUri));
    // Every sign-in would call it.
    QD_CHECK_PARAMETER(source != nullptr);
    // In the out-of-band modes the requests carry a URN, and the browser is watched for the
    // configured address instead.
    IOAuthCodeGrantSourceAdapterPtr adapter;
    QD_RETURN_IF_ERROR(authMakeShared<OAuthCodeGrantSourceAdapter>(
        adapter, source, redirectMode != kNormalRedirect ? redirectUri : QDString()));
    // With a "urn:" redirect URI a persisted state that cannot be read fails rather than starts fresh.
    QD_RETURN_IF_ERROR(createCodeGrant(session, grantUri, tokenUri, revokeUri, clientId, clientSecret,
                                       redirectUri, redirectMode, scope, adapter, persistedState,
                                       isUrn(redirectUri), authorizer));
    return QDError::eNoError;
}

QDResult HttpAuthProvider::createCodeGrantTokenAuthorizer(
    const httpclient::IHttpClientSessionPtr& session, const QDString& grantUri, const QDString& tokenUri,
    const QDString& revokeUri, const QDString& clientId, const QDString& clientSecret,
    const QDString& redirectUri, uint32_t redirectMode, const QDString& scope,
    const QDString& authorizationCode, IHttpAuthorizerPtr& authorizer) {
    QD_RETURN_IF_ERROR(checkConfiguration());
    QD_RETURN_IF_ERROR(checkCodeGrantUris(grantUri, tokenUri, revokeUri, redirectUri));
    IOAuthCodeGrantSourceAdapterPtr adapter;
    // The adapter holds the given code instead of asking a browser. An empty QDMemBlock and strict
    // false follow, so this authorizer never starts from persisted state.
    QD_RETURN_IF_ERROR(authMakeShared<TokenCodeGrantSourceAdapter>(adapter, authorizationCode));
    QD_RETURN_IF_ERROR(createCodeGrant(session, grantUri, tokenUri, revokeUri, clientId, clientSecret,
                                       redirectUri, redirectMode, scope, adapter, QDMemBlock(), false,
                                       authorizer));
    return QDError::eNoError;
}

QDResult HttpAuthProvider::createAuthorizedClientSession(
    const httpclient::IHttpClientSessionPtr& innerSession, bool ownsSession,
    const IHttpAuthorizerPtr& authorizer, httpclient::IHttpClientSessionPtr& session) {
    // Either missing would only fail later, in the first request, far from the mistake.
    QD_CHECK_PARAMETER(innerSession != nullptr);
    QD_CHECK_PARAMETER(authorizer != nullptr);
    // authMakeShared assigns session only when construction succeeds; no configuration is
    // consulted on this path.
    QD_RETURN_IF_ERROR(authMakeShared<HttpAuthClientSession>(session, innerSession, ownsSession, authorizer));
    return QDError::eNoError;
}

QDResult HttpAuthProvider::getPersistentStateType(const QDMemBlock& authData, uint32_t& type) {
    // The size is checked before the configuration, so an empty block gives the parameter failure
    // even when no configuration exists.
    QD_CHECK_PARAMETER(authData.getSize() > 0);
    QD_RETURN_IF_ERROR(checkConfiguration());
    // Safe to dereference because checkConfiguration just confirmed the instance exists. The agent
    // may still be empty, which the state check below refuses.
    const IPersistCryptoAgentPtr crypto = AuthConfiguration::getInstance()->getPersistCryptoAgent();
    QD_CHECK_STATE(crypto != nullptr);
    QDMemBlock state;
    // The frame is unwrapped with the configured agent into state, and the type tests run on those
    // inner bytes, not on authData.
    const QDResult opened = AuthStateFrame::read(authData.getData(), authData.getSize(), *crypto, state);
    if (opened._isQDResultError()) {
        // Another frame version is answered as such, without text; every other failure is passed up.
        return opened.getCode() == QDError::eBadProtocol ? opened : QD_ERROR_RETURNED(opened);
    }
    // The password test runs first, so bytes both tests accept are reported as password state
    // (type 0).
    if (isPasswordState(state.getData(), state.getSize())) {
        type = kPasswordStateType;
    } else if (isCodeGrantState(state.getData(), state.getSize())) {
        type = kCodeGrantStateType;
    } else {
        return QDError::eBadProtocol;
    }
    return QDError::eNoError;
}

QDResult HttpAuthProvider::checkConfiguration() {
    if (AuthConfiguration::getInstance() == nullptr) {
        // The failure carries the same check text a QD_CHECK_STATE on the configuration pointer
        // would, so callers see one message whichever path refused.
        return qdCheckFailure(QDError::eBadState, "g_AuthConfig.get() != nullptr", QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult HttpAuthProvider::checkAddress(const QDString& uri) {
    const sockets::jhttp::JHttpUrlParser uriParser(uri);
    // A text the parser rejects fails here, before the scheme is read.
    QD_CHECK_PARAMETER(uriParser.isValid());
    // The parser keeps the scheme in a field; the text names the check as it always has.
    if (uriParser.scheme != "https") {
        return qdCheckFailure(QDError::eBadParameter, "uriParser.getProto() == \"https\"", QD_LOCATION);
    }
    // "https:///token" parses, but names no server: refused as the session would refuse it.
    if (uriParser.host.isEmpty() == QDStatus::eYes) {
        return QDResult(QDError::eBadFormat, "Missing hostname", QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult HttpAuthProvider::checkCodeGrantUris(const QDString& grantUri, const QDString& tokenUri,
                                              const QDString& revokeUri, const QDString& redirectUri) {
    // The first refusal stops the chain. For example, a bad revoke URI returns its failure and the
    // redirect URI is never checked.
    QD_RETURN_IF_ERROR(checkAddress(grantUri));
    QD_RETURN_IF_ERROR(checkAddress(tokenUri));
    QD_RETURN_IF_ERROR(checkAddress(revokeUri));
    QD_RETURN_IF_ERROR(checkRedirectUri(redirectUri));
    return QDError::eNoError;
}

QDResult HttpAuthProvider::createCodeGrant(const httpclient::IHttpClientSessionPtr& session,
                                           const QDString& grantUri, const QDString& tokenUri,
                                           const QDString& revokeUri, const QDString& clientId,
                                           const QDString& clientSecret, const QDString& redirectUri,
                                           uint32_t redirectMode, const QDString& scope,
                                           const IOAuthCodeGrantSourceAdapterPtr& adapter,
                                           const QDMemBlock& persistedState, bool strict,
                                           IHttpAuthorizerPtr& authorizer) const {
    // Both code-grant entry points pass the scope as given, so it is normalised here, once, for
    // every collaborator below.
    const QDString normalizedScope = normalizeScope(scope);
    IOAuthRequestFactoryPtr requests;
    IOAuthInitialFlowFactoryPtr codeGrantFlows;
    IAuthStateSerializerPtr serializer;
    IAuthStateDeserializerPtr deserializer;
    QD_RETURN_IF_ERROR(authMakeShared<OAuthRequestFactory>(requests, session, tokenUri, revokeUri, clientId,
                                                           clientSecret, normalizedScope));
    // The code-grant flow factory gets the raw redirectUri and mode. The out-of-band substitution
    // lives in the adapter and the flow, not here.
    QD_RETURN_IF_ERROR(authMakeShared<OAuthCodeGrantFlowFactory>(
        codeGrantFlows, grantUri, clientId, redirectUri, redirectMode, adapter, requests, normalizedScope));
    QD_RETURN_IF_ERROR(authMakeShared<CodeGrantStateSerializer>(serializer, grantUri, tokenUri, redirectUri,
                                                                redirectMode, normalizedScope));
    QD_RETURN_IF_ERROR(authMakeShared<CodeGrantStateDeserializer>(
        deserializer, grantUri, tokenUri, redirectUri, redirectMode, normalizedScope));
    QD_RETURN_IF_ERROR(createOver(requests, codeGrantFlows, normalizedScope, serializer, deserializer,
                                  persistedState, strict, authorizer));
    return QDError::eNoError;
}

QDResult HttpAuthProvider::createOver(const IOAuthRequestFactoryPtr& requests,
                                      const IOAuthInitialFlowFactoryPtr& initialFlows, const QDString& scope,
                                      const IAuthStateSerializerPtr& serializer,
                                      const IAuthStateDeserializerPtr& deserializer,
                                      const QDMemBlock& persistedState, bool strict,
                                      IHttpAuthorizerPtr& authorizer) const {
    IOAuthRefreshFlowFactoryPtr refreshFlows;
    IOAuthRevokeFlowFactoryPtr revokeFlows;
    // The refresh and revoke flows share the initial flow's request factory, so they use the same
    // token and revoke URIs, client credentials and scope.
    QD_RETURN_IF_ERROR(authMakeShared<OAuthRefreshFlowFactory>(refreshFlows, requests, scope));
    QD_RETURN_IF_ERROR(authMakeShared<OAuthRevokeFlowFactory>(revokeFlows, requests));
    // authorizer is written only here, by the factory, which also gets this provider's clock_.
    // strict decides how an unreadable persistedState is treated.
    QD_RETURN_IF_ERROR(AuthorizerFactory::createAuthorizer(persistedState, initialFlows, refreshFlows,
                                                           revokeFlows, serializer, deserializer, strict,
                                                           authorizer, clock_));
    return QDError::eNoError;
}

bool HttpAuthProvider::isUrn(const QDString& redirectUri) {
    // The comparison works on a lowered copy, so "URN:example" and "urn:example" both count as
    // URNs while the caller's string is left unchanged.
    QDString lowered(redirectUri);
    // Folding ASCII letters in place cannot fail.
    (void)lowered.toLower();
    return lowered.startsWith("urn:") == QDStatus::eYes;
}

QDResult HttpAuthProvider::checkRedirectUri(const QDString& redirectUri) {
    // URN redirect URIs skip the URL parser entirely, since they are not URLs. Every other
    // redirect URI only has to parse; its scheme and host are not checked.
    if (isUrn(redirectUri)) {
        return QDError::eNoError;
    }
    const sockets::jhttp::JHttpUrlParser urlParser(redirectUri);
    QD_CHECK_PARAMETER(urlParser.isValid());
    return QDError::eNoError;
}

QDString HttpAuthProvider::normalizeScope(const QDString& scope) {
    std::list<QDString> tokens;
    // If splitting fails, the scope goes on unchanged and is not normalised at all.
    if (scope.split(tokens, " \n\r\t")._isQDResultError()) {
        return scope;
    }
    // The set sorts the tokens and removes duplicates in one step. For example, "write read\tread"
    // splits into write, read, read and becomes {read, write}.
    const std::set<QDString, ScopeTokenOrder> ordered(tokens.begin(), tokens.end());
    QDString normalized;
    // The separator is empty for the first token and a single blank afterwards, so the result has
    // no leading or trailing blank: {read, write} gives "read write".
    const char* separator = "";
    for (const QDString& token : ordered) {
        // If an append fails, the partly built string is discarded and the original scope is
        // returned, so the caller never gets a truncated scope.
        if (normalized.append(separator)._isQDResultError() || normalized.append(token)._isQDResultError()) {
            return scope;
        }
        separator = " ";
    }
    return normalized;
}

}  // namespace comm::http::auth
