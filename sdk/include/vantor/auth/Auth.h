// The library's start and stop, the OAuth client identity and the authoriser factories.
//
// vantor::auth::initialize brings the whole library up (logging, the network layer, the shared HTTP
// sessions and the authorisation provider) and vantor::auth::terminate takes it down again; every
// other factory answers 2007 while the library is not initialised. The factories of authorisers and
// getPersistentStateType answer 2018 (not implemented) in this build. No C++ exception leaves a
// function of the library: what escapes inside becomes 2001 (2004 when memory ran out).
#pragma once

#include <stddef.h>

#include <vantor/Export.h>
#include <vantor/RuntimeConfig.h>
#include <vantor/auth/EAuthType.h>
#include <vantor/auth/ERedirectMode.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {
class IHttpSession;
}

namespace auth {

class ICredentialsSource;
class IHttpAuthorizer;
class IOAuthCodeGrantSource;

// Brings the library up: 2000. 2035 while it is up, also after a failed start that left the logging
// runtime up, until terminate has run; otherwise the public code of the step that failed, with what
// the steps before it had started taken down again. Any thread; serialised with terminate.
VANTOR_EXPORT RCode initialize(const RuntimeConfig& config);

// Takes the library down: the factories answer 2007 from now on. Safe at any time, also without a
// successful initialize and twice. Any thread, but not from inside a log listener's onLog while another
// thread is in terminate.
VANTOR_EXPORT void terminate();

// The OAuth client identifier that later authorisers present; null changes nothing.
VANTOR_EXPORT void setClientIdentity(const char* clientId);

// An authoriser for the password grant, restored from authData (authDataSize bytes) when given.
VANTOR_EXPORT RCode createOAuthCredentialsAuthorizer(vantor::http::IHttpSession* httpSession,
                                                     const char* tokenUri, const char* revokeUri,
                                                     const char* scope, const void* authData,
                                                     size_t authDataSize, ICredentialsSource* source,
                                                     IHttpAuthorizer*& authorizer);

// An authoriser for the authorisation-code grant, restored from authData when given.
VANTOR_EXPORT RCode createOAuthCodeGrantAuthorizer(
    vantor::http::IHttpSession* httpSession, const char* grantUri, const char* tokenUri,
    const char* revokeUri, const char* redirectUri, ERedirectMode redirectMode, const char* scope,
    const void* authData, size_t authDataSize, IOAuthCodeGrantSource* source, IHttpAuthorizer*& authorizer);

// An authoriser that exchanges an already obtained authorisation code for its tokens.
VANTOR_EXPORT RCode createOAuthCodeGrantTokenAuthorizer(vantor::http::IHttpSession* httpSession,
                                                        const char* grantUri, const char* tokenUri,
                                                        const char* revokeUri, const char* redirectUri,
                                                        ERedirectMode redirectMode, const char* scope,
                                                        const char* authCode, IHttpAuthorizer*& authorizer);

// The kind of authoriser that a persisted state (authDataSize bytes at authData) belongs to.
VANTOR_EXPORT RCode getPersistentStateType(const void* authData, size_t authDataSize, EAuthType& type);

}  // namespace auth
}  // namespace vantor
