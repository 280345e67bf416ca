// The library's start and stop, the OAuth client identity and the authoriser factories.
//
// vantor::auth::initialize brings the whole library up (logging, the network layer, the shared HTTP
// sessions and the authorisation provider) and vantor::auth::terminate takes it down again; every
// other factory answers 2007 while the library is not initialised, after checking its arguments. No
// C++ exception leaves a function of the library: what escapes inside becomes 2001 (2004 when memory
// ran out).
//
// The factories take UTF-8 texts; an address that is empty, a null required pointer or a session the
// host made itself (vantor::http::custom) gives 2005, as does a grant, token or revoke address that does
// not parse or is not "https"; such an address without a host ("https:///token") gives 2017. An
// authoriser presents the client identity it was made with and an empty client secret. Persisted state
// is the bytes IHttpAuthorizer::getPersistentState handed out, authDataSize of them at authData; a size
// of 0 means none.
#pragma once

#include <stddef.h>

#include <vantor/Export.h>
#include <vantor/RuntimeConfig.h>
#include <vantor/auth/EAuthType.h>
#include <vantor/auth/ERedirectMode.h>
#include <vantor/auth/ICredentialsSource.h>
#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {
class IHttpSession;
}

namespace auth {

// Brings the library up: 2000. 2035 while it is up, also after a failed start that left the logging
// runtime up, until terminate has run; otherwise the public code of the step that failed, with what
// the steps before it had started taken down again. Any thread; serialised with terminate (see there
// for a call from inside a callback of the library).
VANTOR_EXPORT RCode initialize(const RuntimeConfig& config);

// Takes the library down: the factories answer 2007 from now on, and every request, token request and
// revoke accepted before it has heard its one outcome when it returns, on a notification thread of the
// library (2007 "Library stopped before the ... ended" for one that its session's shutdown does not
// end). Nothing of the host's (handlers, sources, redirect callbacks, delegates, the log listener) is
// called once it has returned, so the host may free them then. It waits, without a time limit, while
// the callbacks it runs or finds running return, as any call whose callbacks run before it returns
// (a source too when the library asks it on a thread of its own, as on a retry after a 401 without a
// refresh token; not one that runs on the thread of the host's own call that starts a sign-in: a host
// that starts a sign-in on one thread while another calls terminate may have that source called until
// the sign-in call has returned, terminate's return notwithstanding, so it must keep it alive until then):
// a callback that waits for the thread inside terminate (a task it hands to that thread and waits on)
// waits for ever, like any such self-wait in a synchronous callback. Called from inside a callback of
// the library it neither deadlocks nor waits for that callback: while another thread's terminate is
// under way it returns at once, that terminate waiting for the callback and ending the library (an
// initialize from there answers 2035 at once); otherwise it takes the library down itself, with the
// promises above for everything but the callback it was called from. A process that exits after
// terminate has returned waits on no callback of the host's. Safe at any time, also without a
// successful initialize and twice; any thread.
VANTOR_EXPORT void terminate();

// The OAuth client identifier that authorisers made from now on present; null changes nothing. Any
// time, also before initialize.
VANTOR_EXPORT void setClientIdentity(const char* clientId);

// An authoriser for the password grant over httpSession, asking source for credentials, restored from
// the persisted state when it is one (else it starts without state): 2000 with one reference for the
// caller.
VANTOR_EXPORT RCode createOAuthCredentialsAuthorizer(vantor::http::IHttpSession* httpSession,
                                                     const char* tokenUri, const char* revokeUri,
                                                     const char* scope, const void* authData,
                                                     size_t authDataSize, ICredentialsSource* source,
                                                     IHttpAuthorizer*& authorizer);

// An authoriser for the authorisation-code grant, signing in through source's browser, restored from
// the persisted state as above (with a "urn:" redirect address, bytes that are no state give 2005); a
// null scope sends none; redirectMode 3 and above gives 2005.
VANTOR_EXPORT RCode createOAuthCodeGrantAuthorizer(
    vantor::http::IHttpSession* httpSession, const char* grantUri, const char* tokenUri,
    const char* revokeUri, const char* redirectUri, ERedirectMode redirectMode, const char* scope,
    const void* authData, size_t authDataSize, IOAuthCodeGrantSource* source, IHttpAuthorizer*& authorizer);

// An authoriser that exchanges authCode, obtained already, for its tokens on its first request.
VANTOR_EXPORT RCode createOAuthCodeGrantTokenAuthorizer(vantor::http::IHttpSession* httpSession,
                                                        const char* grantUri, const char* tokenUri,
                                                        const char* revokeUri, const char* redirectUri,
                                                        ERedirectMode redirectMode, const char* scope,
                                                        const char* authCode, IHttpAuthorizer*& authorizer);

// The kind of authoriser a persisted state belongs to: 2005 for no bytes, 2025 for a state of another
// version, the frame's failure for bytes that are none.
VANTOR_EXPORT RCode getPersistentStateType(const void* authData, size_t authDataSize, EAuthType& type);

}  // namespace auth
}  // namespace vantor
