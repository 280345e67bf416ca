// The exported start, stop and OAuth functions: each passes its arguments unchanged to its
// implementation and its answer back, and no exception gets past it.
#include <vantor/auth/Auth.h>

#include "endpoint/auth/AuthApi.h"
#include "endpoint/sdk/api/BoundaryGuard.h"
#include "endpoint/sdk/api/LibraryRuntime.h"

namespace vantor::auth {

using endpoint::auth::AuthApi;
using endpoint::sdk::api::guardCall;
using endpoint::sdk::api::guardVoidCall;

// On a normal return the RCode is LibraryRuntime::initialize's own answer for config; this
// forwarder adds no check of its own before the runtime starts.
RCode initialize(const RuntimeConfig& config) {
    return guardCall("vantor::auth::initialize",
                     [&] { return endpoint::sdk::api::LibraryRuntime::initialize(config); });
}

// There is no result to pass back, so guardVoidCall is used, and the lambda captures nothing
// because there are no arguments to forward.
void terminate() {
    guardVoidCall("vantor::auth::terminate", [] { endpoint::sdk::api::LibraryRuntime::terminate(); });
}

// clientId reaches AuthApi as the same pointer; this function copies nothing and checks nothing,
// so a null pointer goes through unchanged.
void setClientIdentity(const char* clientId) {
    guardVoidCall("vantor::auth::setClientIdentity", [&] { AuthApi::setClientIdentity(clientId); });
}

// The lambda captures by reference, so authorizer inside it is the caller's own pointer variable,
// not a copy; authData and authDataSize travel together as one pair.
RCode createOAuthCredentialsAuthorizer(vantor::http::IHttpSession* httpSession, const char* tokenUri,
                                       const char* revokeUri, const char* scope, const void* authData,
                                       size_t authDataSize, ICredentialsSource* source,
                                       IHttpAuthorizer*& authorizer) {
    // The text given to guardCall is this exported function's qualified name; keep it in step with
    // the function when renaming.
    return guardCall("vantor::auth::createOAuthCredentialsAuthorizer", [&] {
        return AuthApi::createOAuthCredentialsAuthorizer(httpSession, tokenUri, revokeUri, scope, authData,
                                                         authDataSize, source, authorizer);
    });
}

// Same shape as the credentials variant, with grant and redirect URIs and a redirect mode added
// and a code-grant source in place of the credentials source; the argument order is kept exactly.
RCode createOAuthCodeGrantAuthorizer(vantor::http::IHttpSession* httpSession, const char* grantUri,
                                     const char* tokenUri, const char* revokeUri, const char* redirectUri,
                                     ERedirectMode redirectMode, const char* scope, const void* authData,
                                     size_t authDataSize, IOAuthCodeGrantSource* source,
                                     IHttpAuthorizer*& authorizer) {
    return guardCall("vantor::auth::createOAuthCodeGrantAuthorizer", [&] {
        return AuthApi::createOAuthCodeGrantAuthorizer(httpSession, grantUri, tokenUri, revokeUri,
                                                       redirectUri, redirectMode, scope, authData,
                                                       authDataSize, source, authorizer);
    });
}

// Takes an authorisation code already obtained, in authCode, so neither a source nor authData and
// its size are passed on.
RCode createOAuthCodeGrantTokenAuthorizer(vantor::http::IHttpSession* httpSession, const char* grantUri,
                                          const char* tokenUri, const char* revokeUri,
                                          const char* redirectUri, ERedirectMode redirectMode,
                                          const char* scope, const char* authCode,
                                          IHttpAuthorizer*& authorizer) {
    return guardCall("vantor::auth::createOAuthCodeGrantTokenAuthorizer", [&] {
        return AuthApi::createOAuthCodeGrantTokenAuthorizer(httpSession, grantUri, tokenUri, revokeUri,
                                                            redirectUri, redirectMode, scope, authCode,
                                                            authorizer);
    });
}

// Only authData and authDataSize are read; the answer comes back through type, which the
// by-reference capture makes the caller's own variable.
RCode getPersistentStateType(const void* authData, size_t authDataSize, EAuthType& type) {
    return guardCall("vantor::auth::getPersistentStateType",
                     [&] { return AuthApi::getPersistentStateType(authData, authDataSize, type); });
}

}  // namespace vantor::auth
