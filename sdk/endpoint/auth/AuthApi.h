// The implementations behind the exported OAuth functions other than start and stop: the client
// identity, the authoriser factories, the persisted-state type, authorised sessions, the auto-login
// request and the adapters of host sources. Out-parameters are written on success only. Each function
// checks its arguments, then (but for setClientIdentity and the source adapters) answers 2007 while the
// library is not initialised, then 2005 for a session or authoriser the library did not make.
#pragma once

#include <vantor/auth/Auth.h>
#include <vantor/auth/custom/AuthCustom.h>
#include <vantor/auth/http/AuthHttp.h>
#include <vantor/auth/utility/AuthUtility.h>

#include <cstddef>

namespace endpoint::auth {

class AuthApi {
public:
    AuthApi() = delete;

    static void setClientIdentity(const char* clientId);
    static vantor::RCode createOAuthCredentialsAuthorizer(vantor::http::IHttpSession* httpSession,
                                                          const char* tokenUri, const char* revokeUri,
                                                          const char* scope, const void* authData,
                                                          size_t authDataSize,
                                                          vantor::auth::ICredentialsSource* source,
                                                          vantor::auth::IHttpAuthorizer*& authorizer);
    static vantor::RCode createOAuthCodeGrantAuthorizer(
        vantor::http::IHttpSession* httpSession, const char* grantUri, const char* tokenUri,
        const char* revokeUri, const char* redirectUri, vantor::auth::ERedirectMode redirectMode,
        const char* scope, const void* authData, size_t authDataSize,
        vantor::auth::IOAuthCodeGrantSource* source, vantor::auth::IHttpAuthorizer*& authorizer);
    static vantor::RCode createOAuthCodeGrantTokenAuthorizer(vantor::http::IHttpSession* httpSession,
                                                             const char* grantUri, const char* tokenUri,
                                                             const char* revokeUri, const char* redirectUri,
                                                             vantor::auth::ERedirectMode redirectMode,
                                                             const char* scope, const char* authCode,
                                                             vantor::auth::IHttpAuthorizer*& authorizer);
    static vantor::RCode getPersistentStateType(const void* authData, size_t authDataSize,
                                                vantor::auth::EAuthType& type);
    static vantor::RCode createAuthorizedHttpSession(vantor::auth::IHttpAuthorizer* authorizer,
                                                     vantor::http::IHttpSession*& httpSession);
    static vantor::RCode requestAutoLoginUrl(vantor::auth::IHttpAuthorizer* authorizer,
                                             const char* serviceUri, const char* targetUrl,
                                             vantor::auth::utility::IAutoLoginUrlHandler* handler,
                                             vantor::http::IHttpActiveRequest*& request);
    static vantor::RCode createCustomCredentialsSourceAdapter(
        vantor::auth::custom::ICustomCredentialsSource* customSource,
        vantor::auth::ICredentialsSource*& source);
    static vantor::RCode createCustomOAuthCodeGrantSourceAdapter(
        vantor::auth::custom::ICustomOAuthCodeGrantSource* customSource,
        vantor::auth::IOAuthCodeGrantSource*& source);
};

}  // namespace endpoint::auth
