// The entry point of the OAuth layer. Its statics start, change and end the process-wide auth
// configuration (AuthConfiguration); the SDK interface calls them while it starts and stops the
// library. Its instances hold their identity (IHttpAuthProvider) and the clock of the authorizers
// they build: they check the addresses they are given, normalise the scope and build authorizers
// and authorised client sessions. Any thread. Neither arguments nor addresses are logged, for they
// may carry secrets.
#pragma once

#include <cstdint>
#include <utility>

#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/IHttpAuthProvider.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/flow/IHttpCodeGrantSource.h"
#include "comm/oauth/flow/IHttpCredentialsSource.h"
#include "comm/oauth/flow/IOAuthCodeGrantSourceAdapter.h"
#include "comm/oauth/flow/IOAuthInitialFlowFactory.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/state/IAuthStateDeserializer.h"
#include "comm/oauth/state/IAuthStateSerializer.h"
#include "comm/oauth/state/IPersistCryptoAgent.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class HttpAuthProvider : public IHttpAuthProvider {
public:
    // The authorizers built here read their tokens' time from clock.
    explicit HttpAuthProvider(IAuthClockPtr clock = IAuthClock::system()) : clock_(std::move(clock)) {}

    // Creates the configuration with a NullPersistCryptoAgent; while one exists, 2035 with the
    // parameter-check text for "g_AuthConfig.get() == nullptr" passed up, and that one stays as it is.
    static QDResult initialize();
    // Ends the configuration; nothing when there is none. initialize may follow.
    static void terminate();
    // Sets the configuration's flag; without a configuration, logged at debug level and dropped.
    static void setPersistAccessToken(bool persistAccessToken);
    // Installs agent, or a new NullPersistCryptoAgent for an empty one; without a configuration,
    // logged at debug level and dropped.
    static void setPersistCryptoAgent(const IPersistCryptoAgentPtr& agent);

    // The authorizer operations refuse, with 2035 and the parameter-check text for
    // "g_AuthConfig.get() != nullptr", to run without a configuration; then they check their
    // addresses (2005 with the check's text, passed up). authorizer is assigned only on success.
    //
    // Checks the token URI, then the revoke URI, and builds a password authorizer whose initial
    // flow asks credentialsSource (2005 with the check's text when there is none). A persisted
    // state that cannot be read starts fresh. The authorizer factory's failures passed up.
    QDResult createPasswordAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                      const QDString& tokenUri, const QDString& revokeUri,
                                      const QDString& clientId, const QDString& clientSecret,
                                      const QDString& scope,
                                      const IHttpCredentialsSourcePtr& credentialsSource,
                                      const QDMemBlock& persistedState,
                                      IHttpAuthorizerPtr& authorizer) override;
    // Checks the grant, token and revoke URIs, in this order, then the redirect URI, and builds a
    // code-grant authorizer that signs in through source (2005 with the check's text when there is
    // none). In redirect modes 1 and 2 the requests carry the out-of-band URN and the browser is
    // watched for redirectUri. A persisted state that cannot be read starts fresh, except for a
    // "urn:" redirect URI (2005 "Invalid persistent data", passed up). The authorizer factory's
    // failures passed up.
    QDResult createCodeGrantAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                       const QDString& grantUri, const QDString& tokenUri,
                                       const QDString& revokeUri, const QDString& clientId,
                                       const QDString& clientSecret, const QDString& redirectUri,
                                       uint32_t redirectMode, const QDString& scope,
                                       const IHttpCodeGrantSourcePtr& source,
                                       const QDMemBlock& persistedState,
                                       IHttpAuthorizerPtr& authorizer) override;
    // As createCodeGrantAuthorizer, with authorizationCode in place of a browser and no persisted
    // state: the first token request trades that code.
    QDResult createCodeGrantTokenAuthorizer(const httpclient::IHttpClientSessionPtr& session,
                                            const QDString& grantUri, const QDString& tokenUri,
                                            const QDString& revokeUri, const QDString& clientId,
                                            const QDString& clientSecret, const QDString& redirectUri,
                                            uint32_t redirectMode, const QDString& scope,
                                            const QDString& authorizationCode,
                                            IHttpAuthorizerPtr& authorizer) override;
    // An HttpAuthClientSession over innerSession and authorizer (2005 with the check's text when
    // either is empty, 2004 without memory); it needs no configuration. session is assigned only on
    // success.
    QDResult createAuthorizedClientSession(const httpclient::IHttpClientSessionPtr& innerSession,
                                           bool ownsSession, const IHttpAuthorizerPtr& authorizer,
                                           httpclient::IHttpClientSessionPtr& session) override;
    // 2005 with the parameter-check text for "authData.getSize() > 0" for an empty block; 2035 as
    // the authorizer operations without a configuration; the frame's and the crypto agent's
    // failures passed up; 2025 without text for another frame version or bytes that are no state of
    // either authorizer. type is written only on success.
    QDResult getPersistentStateType(const QDMemBlock& authData, uint32_t& type) override;

private:
    friend class HttpAuthProviderTestPeer;

    // 2035 with the parameter-check text for "g_AuthConfig.get() != nullptr" when there is no
    // configuration.
    static QDResult checkConfiguration();
    // A grant, token or revoke URI must parse and name the scheme "https" (in any case; a text
    // without "://" is http), 2005 with the failed check's text otherwise, and a host, 2017
    // "Missing hostname" otherwise.
    static QDResult checkAddress(const QDString& uri);
    // The addresses of both code-grant authorizers: grant, token and revoke URI, then the redirect
    // URI; the first refusal, passed up.
    static QDResult checkCodeGrantUris(const QDString& grantUri, const QDString& tokenUri,
                                       const QDString& revokeUri, const QDString& redirectUri);
    // The common part of both code-grant authorizers: the collaborators over adapter, then the
    // authorizer factory.
    QDResult createCodeGrant(const httpclient::IHttpClientSessionPtr& session, const QDString& grantUri,
                             const QDString& tokenUri, const QDString& revokeUri, const QDString& clientId,
                             const QDString& clientSecret, const QDString& redirectUri, uint32_t redirectMode,
                             const QDString& scope, const IOAuthCodeGrantSourceAdapterPtr& adapter,
                             const QDMemBlock& persistedState, bool strict,
                             IHttpAuthorizerPtr& authorizer) const;
    // What every authorizer adds to its request factory and initial flows: the refresh and revoke
    // flow factories, then the authorizer factory over persistedState.
    QDResult createOver(const IOAuthRequestFactoryPtr& requests,
                        const IOAuthInitialFlowFactoryPtr& initialFlows, const QDString& scope,
                        const IAuthStateSerializerPtr& serializer,
                        const IAuthStateDeserializerPtr& deserializer, const QDMemBlock& persistedState,
                        bool strict, IHttpAuthorizerPtr& authorizer) const;
    // The redirect URI begins with "urn:" in any case.
    static bool isUrn(const QDString& redirectUri);
    // A redirect URI that begins with "urn:" in any case passes unparsed; any other must parse,
    // whatever its scheme: 2005 with the check's text otherwise.
    static QDResult checkRedirectUri(const QDString& redirectUri);
    // The scope's tokens (split at blank, line feed, carriage return and tab) in ascending byte
    // order without duplicates, joined by one blank; the scope as given when it cannot be split.
    static QDString normalizeScope(const QDString& scope);

    const IAuthClockPtr clock_;
};

}  // namespace comm::http::auth
