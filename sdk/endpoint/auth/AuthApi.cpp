#include "endpoint/auth/AuthApi.h"

#include <vantor/types/RefPtr.h>

#include <memory>
#include <string>

#include "endpoint/auth/AutoLoginUrlResponseHandlerAdapter.h"
#include "endpoint/auth/ClientIdentity.h"
#include "endpoint/auth/CredentialsSourceAdapter.h"
#include "endpoint/auth/CustomCredentialsSourceAdapter.h"
#include "endpoint/auth/CustomOAuthCodeGrantSourceAdapter.h"
#include "endpoint/auth/HttpAuthProviderHolder.h"
#include "endpoint/auth/HttpAuthorizerAdapter.h"
#include "endpoint/auth/OAuthCodeGrantSourceAdapter.h"
#include "endpoint/auth/utility/UtilityActiveRequestAdapter.h"
#include "endpoint/http/HttpApi.h"
#include "endpoint/http/HttpSession.h"
#include "endpoint/http/IHttpSessionInternal.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonSerializer.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::auth {

namespace {

using comm::http::auth::IHttpAuthorizerPtr;
using comm::httpclient::IHttpClientSessionPtr;
using sdk::api::types::makeRetained;
using sdk::api::types::mapToRCode;
using vantor::RCode;

const RCode kBadParameter = mapToRCode(QDError::eBadParameter);
const RCode kNoMemory = mapToRCode(QDError::eNoMemory);

// The redirect modes a code-grant authoriser knows: normal, out-of-band, out-of-band automatic.
constexpr uint32_t kRedirectModeCount = 3;
// How long an auto-login request may take.
constexpr uint32_t kAutoLoginTimeoutMs = 30000;

bool failed(RCode code) {
    return vantor::foundation::isError(static_cast<int>(code));
}

// text as a QDString: the conversion's code.
RCode convert(const char* text, QDString& out) {
    return mapToRCode(out.assign(text).getCode());
}

// A text that must not be empty: the conversion's code, 2005 for an empty one.
RCode convertRequired(const char* text, QDString& out) {
    const RCode code = convert(text, out);
    if (failed(code)) {
        return code;
    }
    return out.getLength() == 0 ? kBadParameter : vantor::kRCodeSuccess;
}

// The persisted bytes in a secure block: none for size 0, 2005 for a size without bytes.
RCode copyState(const void* authData, size_t authDataSize, QDMemBlock& state) {
    state.setSecure(true);
    if (authDataSize == 0) {
        return vantor::kRCodeSuccess;
    }
    if (authData == nullptr) {
        return kBadParameter;
    }
    return mapToRCode(state.assign(authData, authDataSize).getCode());
}

// The provider of the running library: 2007 while it is not initialised.
RCode providerOf(comm::http::auth::IHttpAuthProviderPtr& provider) {
    provider = HttpAuthProviderHolder::get();
    return provider == nullptr ? mapToRCode(QDError::eNotInitialized) : vantor::kRCodeSuccess;
}

// The session layer's client session of a session the library made: 2005 for a custom session, whose
// requests the OAuth layer could not send.
RCode clientSessionOf(vantor::http::IHttpSession* httpSession, IHttpClientSessionPtr& clientSession) {
    auto* const internal = dynamic_cast<http::IHttpSessionInternal*>(httpSession);
    if (internal != nullptr) {
        clientSession = internal->getClientSession();
    }
    return clientSession == nullptr ? kBadParameter : vantor::kRCodeSuccess;
}

// The library's public session over the authorised client session of authorizer: 2005 for an
// authoriser the host made itself; made is written only on success.
RCode authorizedSessionOf(vantor::auth::IHttpAuthorizer* authorizer,
                          vantor::types::RefPtr<http::HttpSession>& made) {
    if (authorizer == nullptr) {
        return kBadParameter;
    }
    // Before the provider: a stop after this makes the session refuse its requests.
    const uint64_t run = sdk::api::RunNumber::current();
    comm::http::auth::IHttpAuthProviderPtr provider;
    if (const RCode code = providerOf(provider); failed(code)) {
        return code;
    }
    // An authoriser the host made itself has no internal authoriser to send with.
    auto* const internal = dynamic_cast<IHttpAuthorizerInternal*>(authorizer);
    if (internal == nullptr) {
        return kBadParameter;
    }
    IHttpClientSessionPtr authorized;
    const QDResult created = provider->createAuthorizedClientSession(
        internal->getClientSession(), false, internal->getHttpAuthorizer(), authorized);
    if (created._isQDResultError()) {
        return mapToRCode(created.getCode());
    }
    made.ref() = makeRetained<http::HttpSession>(authorized, run);
    return made.get() != nullptr ? vantor::kRCodeSuccess : kNoMemory;
}

// A new Adapter over the host's object, one reference for the caller: 2005 for a null object, 2004
// when it cannot be made; out is written only on success.
template <class Adapter, class HostObject, class Public>
RCode createRetained(HostObject* hostObject, Public*& out) {
    if (hostObject == nullptr) {
        return kBadParameter;
    }
    Adapter* const adapter = makeRetained<Adapter>(hostObject);
    if (adapter == nullptr) {
        return kNoMemory;
    }
    out = adapter;
    return vantor::kRCodeSuccess;
}

// The texts every code-grant authoriser is made of, converted in the order the factories check them.
struct CodeGrantTexts {
    QDString grantUri;
    QDString tokenUri;
    QDString revokeUri;
    QDString redirectUri;
    QDString scope;

    // The addresses must not be empty; a null scope is the empty one.
    RCode convertFrom(const char* grant, const char* token, const char* revoke, const char* redirect,
                      const char* scopeText) {
        RCode code = convertRequired(grant, grantUri);
        if (!failed(code)) {
            code = convertRequired(token, tokenUri);
        }
        if (!failed(code)) {
            code = convertRequired(revoke, revokeUri);
        }
        if (!failed(code)) {
            code = convertRequired(redirect, redirectUri);
        }
        if (!failed(code) && scopeText != nullptr) {
            code = convert(scopeText, scope);
        }
        return code;
    }
};

// Whether the arguments every code-grant authoriser needs are given, and its redirect mode is known.
bool codeGrantArgumentsGiven(vantor::http::IHttpSession* httpSession, const char* grantUri,
                             const char* tokenUri, const char* revokeUri, const char* redirectUri,
                             vantor::auth::ERedirectMode redirectMode) {
    return httpSession != nullptr && grantUri != nullptr && tokenUri != nullptr && revokeUri != nullptr &&
           redirectUri != nullptr && static_cast<uint32_t>(redirectMode) < kRedirectModeCount;
}

// The end of each authoriser factory once its arguments are converted (checked: their code): the
// provider and the client session of httpSession (2007 while the library is not initialised, then
// 2005 for a custom session), the internal authoriser create(provider, clientSession, internal)
// makes, and the public one over it, one reference for the caller in authorizer.
template <class Create>
RCode makeAuthorizer(RCode checked, vantor::http::IHttpSession* httpSession, Create create,
                     vantor::auth::IHttpAuthorizer*& authorizer) {
    if (failed(checked)) {
        return checked;
    }
    // Before the provider: a stop after this makes the authoriser refuse its operations.
    const uint64_t run = sdk::api::RunNumber::current();
    comm::http::auth::IHttpAuthProviderPtr provider;
    IHttpClientSessionPtr clientSession;
    RCode code = providerOf(provider);
    if (!failed(code)) {
        code = clientSessionOf(httpSession, clientSession);
    }
    if (failed(code)) {
        return code;
    }
    IHttpAuthorizerPtr internal;
    const QDResult made = create(provider, clientSession, internal);
    if (made._isQDResultError()) {
        return mapToRCode(made.getCode());
    }
    HttpAuthorizerAdapter* const adapter = makeRetained<HttpAuthorizerAdapter>(clientSession, internal, run);
    if (adapter == nullptr) {
        return kNoMemory;
    }
    authorizer = adapter;
    return vantor::kRCodeSuccess;
}

}  // namespace

void AuthApi::setClientIdentity(const char* clientId) {
    if (clientId == nullptr) {
        return;
    }
    const QDResult set = ClientIdentity::set(clientId);
    if (set._isQDResultError()) {
        QD_ERROR_RETURNED(set).logDebug("Bad clientId");
    }
}

RCode AuthApi::createOAuthCredentialsAuthorizer(vantor::http::IHttpSession* httpSession, const char* tokenUri,
                                                const char* revokeUri, const char* scope,
                                                const void* authData, size_t authDataSize,
                                                vantor::auth::ICredentialsSource* source,
                                                vantor::auth::IHttpAuthorizer*& authorizer) {
    if (httpSession == nullptr || tokenUri == nullptr || revokeUri == nullptr || scope == nullptr ||
        source == nullptr) {
        return kBadParameter;
    }
    QDString token;
    QDString revoke;
    QDString scopeText;
    QDMemBlock state;
    RCode code = convertRequired(tokenUri, token);
    if (!failed(code)) {
        code = convertRequired(revokeUri, revoke);
    }
    if (!failed(code)) {
        code = convert(scope, scopeText);
    }
    if (!failed(code)) {
        code = copyState(authData, authDataSize, state);
    }
    return makeAuthorizer(
        code, httpSession,
        [&](const auto& provider, const auto& clientSession, IHttpAuthorizerPtr& internal) {
            return provider->createPasswordAuthorizer(
                clientSession, token, revoke, ClientIdentity::get(), QDString(), scopeText,
                std::make_shared<CredentialsSourceAdapter>(source), state, internal);
        },
        authorizer);
}

RCode AuthApi::createOAuthCodeGrantAuthorizer(vantor::http::IHttpSession* httpSession, const char* grantUri,
                                              const char* tokenUri, const char* revokeUri,
                                              const char* redirectUri,
                                              vantor::auth::ERedirectMode redirectMode, const char* scope,
                                              const void* authData, size_t authDataSize,
                                              vantor::auth::IOAuthCodeGrantSource* source,
                                              vantor::auth::IHttpAuthorizer*& authorizer) {
    if (!codeGrantArgumentsGiven(httpSession, grantUri, tokenUri, revokeUri, redirectUri, redirectMode) ||
        source == nullptr) {
        return kBadParameter;
    }
    CodeGrantTexts texts;
    QDMemBlock state;
    RCode code = texts.convertFrom(grantUri, tokenUri, revokeUri, redirectUri, scope);
    if (!failed(code)) {
        code = copyState(authData, authDataSize, state);
    }
    return makeAuthorizer(
        code, httpSession,
        [&](const auto& provider, const auto& clientSession, IHttpAuthorizerPtr& internal) {
            return provider->createCodeGrantAuthorizer(
                clientSession, texts.grantUri, texts.tokenUri, texts.revokeUri, ClientIdentity::get(),
                QDString(), texts.redirectUri, static_cast<uint32_t>(redirectMode), texts.scope,
                std::make_shared<OAuthCodeGrantSourceAdapter>(source), state, internal);
        },
        authorizer);
}

RCode AuthApi::createOAuthCodeGrantTokenAuthorizer(vantor::http::IHttpSession* httpSession,
                                                   const char* grantUri, const char* tokenUri,
                                                   const char* revokeUri, const char* redirectUri,
                                                   vantor::auth::ERedirectMode redirectMode,
                                                   const char* scope, const char* authCode,
                                                   vantor::auth::IHttpAuthorizer*& authorizer) {
    if (!codeGrantArgumentsGiven(httpSession, grantUri, tokenUri, revokeUri, redirectUri, redirectMode) ||
        authCode == nullptr) {
        return kBadParameter;
    }
    CodeGrantTexts texts;
    // The code trades for tokens once; it is wiped with its copy.
    QDString code;
    code.setSecure(true);
    RCode answer = texts.convertFrom(grantUri, tokenUri, revokeUri, redirectUri, scope);
    if (!failed(answer)) {
        answer = convertRequired(authCode, code);
    }
    return makeAuthorizer(
        answer, httpSession,
        [&](const auto& provider, const auto& clientSession, IHttpAuthorizerPtr& internal) {
            return provider->createCodeGrantTokenAuthorizer(
                clientSession, texts.grantUri, texts.tokenUri, texts.revokeUri, ClientIdentity::get(),
                QDString(), texts.redirectUri, static_cast<uint32_t>(redirectMode), texts.scope, code,
                internal);
        },
        authorizer);
}

RCode AuthApi::getPersistentStateType(const void* authData, size_t authDataSize,
                                      vantor::auth::EAuthType& type) {
    if (authData == nullptr) {
        return kBadParameter;
    }
    QDMemBlock state;
    RCode code = copyState(authData, authDataSize, state);
    comm::http::auth::IHttpAuthProviderPtr provider;
    if (!failed(code)) {
        code = providerOf(provider);
    }
    if (failed(code)) {
        return code;
    }
    uint32_t found = 0;
    const QDResult typed = provider->getPersistentStateType(state, found);
    if (typed._isQDResultError()) {
        return mapToRCode(typed.getCode());
    }
    if (found != vantor::auth::eAuthTypeCredentials && found != vantor::auth::eAuthTypeCodeGrant) {
        return kBadParameter;
    }
    type = static_cast<vantor::auth::EAuthType>(found);
    return vantor::kRCodeSuccess;
}

RCode AuthApi::createAuthorizedHttpSession(vantor::auth::IHttpAuthorizer* authorizer,
                                           vantor::http::IHttpSession*& httpSession) {
    vantor::types::RefPtr<http::HttpSession> made;
    if (const RCode code = authorizedSessionOf(authorizer, made); failed(code)) {
        return code;
    }
    // The caller's reference.
    made->retain();
    httpSession = made.get();
    return vantor::kRCodeSuccess;
}

RCode AuthApi::requestAutoLoginUrl(vantor::auth::IHttpAuthorizer* authorizer, const char* serviceUri,
                                   const char* targetUrl,
                                   vantor::auth::utility::IAutoLoginUrlHandler* handler,
                                   vantor::http::IHttpActiveRequest*& request) {
    if (authorizer == nullptr || handler == nullptr || serviceUri == nullptr || *serviceUri == '\0' ||
        targetUrl == nullptr || *targetUrl == '\0') {
        return kBadParameter;
    }
    vantor::types::RefPtr<vantor::http::IHttpRequest> post;
    if (const RCode code = http::HttpApi::createRequest(post.ref()); failed(code)) {
        return code;
    }
    // The setters' answers are not looked at: a bad address fails the send.
    post->setMethod(vantor::http::eHttpMethodPost);
    static_cast<void>(post->setAbsoluteUri(serviceUri));
    static_cast<void>(post->addHeader("Content-Type", "application/json"));
    QDJsonValue body(QDJsonObjectTag{});
    QDString bodyText;
    QDResult written = body.setMember("targetUrl", targetUrl);
    if (!written._isQDResultError()) {
        written = QDJsonSerializer::serialize(body, bodyText);
    }
    if (written._isQDResultError()) {
        return mapToRCode(written.getCode());
    }
    static_cast<void>(post->addBodyBlock(bodyText.c_str(), bodyText.getLength()));

    vantor::types::RefPtr<http::HttpSession> session;
    if (const RCode code = authorizedSessionOf(authorizer, session); failed(code)) {
        return code;
    }
    const auto adapter = std::make_shared<AutoLoginUrlResponseHandlerAdapter>(targetUrl, handler);
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> sent;
    if (const RCode code = session->sendSimpleRequest(post.get(), kAutoLoginTimeoutMs, adapter, sent.ref());
        failed(code)) {
        return code;
    }
    utility::UtilityActiveRequestAdapter* const active =
        makeRetained<utility::UtilityActiveRequestAdapter>(sent.get(), adapter);
    if (active == nullptr) {
        sent->abort();
        return kNoMemory;
    }
    request = active;
    return vantor::kRCodeSuccess;
}

RCode AuthApi::createCustomCredentialsSourceAdapter(
    vantor::auth::custom::ICustomCredentialsSource* customSource, vantor::auth::ICredentialsSource*& source) {
    return createRetained<CustomCredentialsSourceAdapter>(customSource, source);
}

RCode AuthApi::createCustomOAuthCodeGrantSourceAdapter(
    vantor::auth::custom::ICustomOAuthCodeGrantSource* customSource,
    vantor::auth::IOAuthCodeGrantSource*& source) {
    return createRetained<CustomOAuthCodeGrantSourceAdapter>(customSource, source);
}

}  // namespace endpoint::auth
