/*
 * Turns the binding's optional strings, byte arrays, host sources and session into the arguments
 * of the public authorisation factories, and wraps each authoriser they hand out in a
 * VTRAuthHttpAuthorizerImpl with a fresh callback store. Each factory method first clears the
 * caller's error. Then, inside bindingCall, it checks the session, the redirect mode and the
 * source in that order, and stops at the first that fails with that failure's code stored in
 * error. The anonymous helpers each do one conversion and answer false or null once they have
 * stored an error. getPersistentStateType maps saved state back to the authorisation kind it
 * belongs to.
 */
#include <vantor/auth/Auth.h>
#include <vantor/objc/VTRAuth.h>

#include <string>
#include <utility>

#include "vantor/auth/CredentialsSource.h"
#include "vantor/auth/OAuthCodeGrantSource.h"
#include "vantor/objc/BindingCall.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRAuthHttpAuthorizerImpl.h"

namespace vantor::objc {

namespace {

using vantor::types::RefPtr;

// The fixed text of a missing session.
constexpr char kMissingSession[] = "The HTTP session is nil";
// Redirect modes from 3 up are none.
constexpr uint64_t kRedirectModes = 3;

// The UTF-8 text; the empty one for none.
std::string textOrEmpty(const std::optional<std::string>& text) {
    // Absent text becomes an empty string, so the factories below never get a null C string. Each
    // c_str() taken from this temporary stays valid only until the end of the full expression that
    // holds the factory call.
    return text.value_or(std::string());
}

// Persisted bytes only when there are some.
const void* bytesOf(const std::optional<std::vector<uint8_t>>& data) {
    // Absent data and present but empty data both give nullptr, and sizeOf gives 0 for either. A
    // factory therefore gets (nullptr, 0) when there is no state and (pointer, n) otherwise.
    return data.has_value() && !data->empty() ? data->data() : nullptr;
}
size_t sizeOf(const std::optional<std::vector<uint8_t>>& data) {
    return data.has_value() ? data->size() : 0;
}

// The public session of httpSession; a missing one is 2005.
bool sessionOf(const std::shared_ptr<VTRHttpSession>& httpSession, vantor::http::IHttpSession*& session,
               std::shared_ptr<Error>* error) {
    // A null session stores the missing-object error with kMissingSession and answers false,
    // leaving session untouched.
    if (httpSession == nullptr) {
        return succeeded(missingObject(kMissingSession), error);
    }
    session = httpSession->get();
    return true;
}

// The redirect mode as the public enumeration; a mode outside it is 2005 here, since the enumeration
// holds no value for it.
bool redirectModeOf(int64_t mode, vantor::auth::ERedirectMode& redirectMode, std::shared_ptr<Error>* error) {
    // The cast to unsigned also rejects negatives: -1 becomes 2^64-1, which is at least 3, while
    // 0, 1 and 2 pass through as the matching enumerators.
    if (static_cast<uint64_t>(mode) >= kRedirectModes) {
        return succeeded(kRCodeInvalidParameter, error);
    }
    redirectMode = static_cast<vantor::auth::ERedirectMode>(mode);
    return true;
}

// The binding authoriser over what a factory handed out, with a new store.
template <class Impl, class Source>
std::shared_ptr<Impl> wrapAuthorizer(RefPtr<vantor::auth::IHttpAuthorizer> authorizer, RefPtr<Source> source,
                                     std::shared_ptr<Error>* error) {
    // The store is made here so that a bad_alloc is reported as kRCodeOutOfMemory instead of
    // escaping. On that path the authoriser and source references are released when this frame
    // returns.
    std::shared_ptr<vantor::auth::CallbackStore> store;
    try {
        store = std::make_shared<vantor::auth::CallbackStore>();
    } catch (const std::bad_alloc&) {
        storeError(error, kRCodeOutOfMemory);
        return nullptr;
    }
    std::shared_ptr<Impl> made;
    // The success flag is dropped because any failure is already in error, and the caller simply
    // returns made.
    static_cast<void>(
        succeeded(makeOver(made, std::move(authorizer), Impl::kMissing, store, std::move(source)), error));
    return made;
}

// The public source over a host delegate: one reference for the authoriser.
template <class Wrapper, class Delegate, class Source>
bool sourceOf(const std::shared_ptr<Delegate>& delegate, RefPtr<Source>& source,
              std::shared_ptr<Error>* error) {
    // A null delegate stores the missing-object error naming Wrapper::kMissing, the public source
    // class that adapts the host delegate.
    if (delegate == nullptr) {
        return succeeded(missingObject(Wrapper::kMissing), error);
    }
    // Assigning through ref() makes source hold the new retained wrapper. A null result from
    // makeRetained is reported as out of memory.
    source.ref() = endpoint::sdk::api::types::makeRetained<Wrapper>(delegate);
    return source.get() != nullptr || succeeded(kRCodeOutOfMemory, error);
}

}  // namespace

// An absent identity is passed as nullptr rather than as an empty string, unlike the URIs given to
// the factories below.
void VTRAuth::setClientIdentity(const std::optional<std::string>& clientId) {
    // The exported function keeps what it is given and answers nothing.
    vantor::auth::setClientIdentity(clientId.has_value() ? clientId->c_str() : nullptr);
}

std::shared_ptr<VTRAuthCredentialsAuthorizer> VTRAuth::httpAuthorizerWithCredentialsSource(
    const std::shared_ptr<VTRAuthCredentialsSource>& source,
    const std::shared_ptr<VTRHttpSession>& httpSession, const std::optional<std::string>& tokenUri,
    const std::optional<std::string>& revokeUri, const std::optional<std::string>& scope,
    const std::optional<std::vector<uint8_t>>& authData, std::shared_ptr<Error>* error) {
    // Cleared first so that an error left by an earlier call is not read as this call's error.
    clearError(error);
    return bindingCall<std::shared_ptr<VTRAuthCredentialsAuthorizer>>(
        "VTRAuth::httpAuthorizerWithCredentialsSource", error,
        [&]() -> std::shared_ptr<VTRAuthCredentialsAuthorizer> {
            vantor::http::IHttpSession* session = nullptr;
            RefPtr<vantor::auth::ICredentialsSource> wrapped;
            // The || chain stops at the first failing check, so only that check's error is stored
            // and the later conversions never run.
            if (!sessionOf(httpSession, session, error) ||
                !sourceOf<vantor::auth::CredentialsSource>(source, wrapped, error)) {
                return nullptr;
            }
            RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
            // A library failure stores its code and yields null; on success authorizer.ref() has
            // received the new authoriser.
            if (!succeeded(vantor::auth::createOAuthCredentialsAuthorizer(
                               session, textOrEmpty(tokenUri).c_str(), textOrEmpty(revokeUri).c_str(),
                               textOrEmpty(scope).c_str(), bytesOf(authData), sizeOf(authData), wrapped.get(),
                               authorizer.ref()),
                           error)) {
                return nullptr;
            }
            // wrapped is moved into the binding object as well, so the source the public
            // authoriser was given stays referenced for as long as the binding authoriser lives.
            return wrapAuthorizer<VTRAuthCredentialsAuthorizerImpl>(std::move(authorizer), std::move(wrapped),
                                                                    error);
        });
}

std::shared_ptr<VTRAuthCodeGrantAuthorizer> VTRAuth::httpAuthorizerWithCodeGrantSource(
    const std::shared_ptr<VTRAuthCodeGrantSource>& source, const std::shared_ptr<VTRHttpSession>& httpSession,
    const std::optional<std::string>& grantUri, const std::optional<std::string>& tokenUri,
    const std::optional<std::string>& revokeUri, const std::optional<std::string>& redirectUri,
    int64_t redirectMode, const std::optional<std::string>& scope,
    const std::optional<std::vector<uint8_t>>& authData, std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::shared_ptr<VTRAuthCodeGrantAuthorizer>>(
        "VTRAuth::httpAuthorizerWithCodeGrantSource", error,
        [&]() -> std::shared_ptr<VTRAuthCodeGrantAuthorizer> {
            vantor::http::IHttpSession* session = nullptr;
            vantor::auth::ERedirectMode mode = vantor::auth::eRedirectModeNormal;
            RefPtr<vantor::auth::IOAuthCodeGrantSource> wrapped;
            // This is the same chain as the credentials path, with the redirect mode checked
            // between session and source. For example, redirectMode 5 with a valid session stops
            // at redirectModeOf, and the source is never wrapped.
            if (!sessionOf(httpSession, session, error) || !redirectModeOf(redirectMode, mode, error) ||
                !sourceOf<vantor::auth::OAuthCodeGrantSource>(source, wrapped, error)) {
                return nullptr;
            }
            RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
            if (!succeeded(vantor::auth::createOAuthCodeGrantAuthorizer(
                               session, textOrEmpty(grantUri).c_str(), textOrEmpty(tokenUri).c_str(),
                               textOrEmpty(revokeUri).c_str(), textOrEmpty(redirectUri).c_str(), mode,
                               textOrEmpty(scope).c_str(), bytesOf(authData), sizeOf(authData), wrapped.get(),
                               authorizer.ref()),
                           error)) {
                return nullptr;
            }
            return wrapAuthorizer<VTRAuthCodeGrantAuthorizerImpl>(std::move(authorizer), std::move(wrapped),
                                                                  error);
        });
}

std::shared_ptr<VTRAuthCodeGrantAuthorizer> VTRAuth::httpAuthorizerWithAuthCode(
    const std::optional<std::string>& authCode, const std::shared_ptr<VTRHttpSession>& httpSession,
    const std::optional<std::string>& grantUri, const std::optional<std::string>& tokenUri,
    const std::optional<std::string>& revokeUri, const std::optional<std::string>& redirectUri,
    int64_t redirectMode, const std::optional<std::string>& scope, std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::shared_ptr<VTRAuthCodeGrantAuthorizer>>(
        "VTRAuth::httpAuthorizerWithAuthCode", error, [&]() -> std::shared_ptr<VTRAuthCodeGrantAuthorizer> {
            vantor::http::IHttpSession* session = nullptr;
            vantor::auth::ERedirectMode mode = vantor::auth::eRedirectModeNormal;
            // The authorisation code is passed as text and no source is involved, so only the
            // session and the mode are checked.
            if (!sessionOf(httpSession, session, error) || !redirectModeOf(redirectMode, mode, error)) {
                return nullptr;
            }
            RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
            if (!succeeded(vantor::auth::createOAuthCodeGrantTokenAuthorizer(
                               session, textOrEmpty(grantUri).c_str(), textOrEmpty(tokenUri).c_str(),
                               textOrEmpty(revokeUri).c_str(), textOrEmpty(redirectUri).c_str(), mode,
                               textOrEmpty(scope).c_str(), textOrEmpty(authCode).c_str(), authorizer.ref()),
                           error)) {
                return nullptr;
            }
            // An empty source reference is passed, which leaves the binding authoriser's source
            // null.
            return wrapAuthorizer<VTRAuthCodeGrantAuthorizerImpl>(
                std::move(authorizer), RefPtr<vantor::auth::IOAuthCodeGrantSource>(), error);
        });
}

int64_t VTRAuth::getPersistentStateType(const std::optional<std::vector<uint8_t>>& authData,
                                        std::shared_ptr<Error>* error) {
    clearError(error);
    // -1 is the answer for every failure and for any kind other than credentials or code grant.
    int64_t type = -1;
    const RCode code = endpoint::sdk::api::guardCall("VTRAuth::getPersistentStateType", [&] {
        // Absent data is refused before the library is asked. An empty but present vector is
        // passed with size 0.
        if (!authData.has_value()) {
            return kRCodeInvalidParameter;
        }
        vantor::auth::EAuthType found = vantor::auth::eAuthTypeCredentials;
        const RCode answer = vantor::auth::getPersistentStateType(authData->data(), authData->size(), found);
        if (!foundation::isError(static_cast<int>(answer))) {
            // For example, a successful read that reports code grant gives that enumerator's
            // value. A successful read that reports any other kind leaves -1, while the library's
            // code is still returned unchanged.
            type = found == vantor::auth::eAuthTypeCredentials || found == vantor::auth::eAuthTypeCodeGrant
                       ? found
                       : -1;
        }
        return answer;
    });
    // Whatever code guardCall returned, including a library error, is stored in error.
    static_cast<void>(succeeded(code, error));
    return type;
}

}  // namespace vantor::objc
