#include "endpoint/auth/AuthApi.h"

#include "endpoint/auth/CustomCredentialsSourceAdapter.h"
#include "endpoint/auth/CustomOAuthCodeGrantSourceAdapter.h"
#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {

namespace {

vantor::RCode notImplemented() {
    return sdk::api::types::mapToRCode(QDError::eNotImplemented);
}

// A new Adapter over the host's object, one reference for the caller: 2005 for a null object, 2004
// when it cannot be made; out is written only on success.
template <class Adapter, class HostObject, class Public>
vantor::RCode createRetained(HostObject* hostObject, Public*& out) {
    if (hostObject == nullptr) {
        return sdk::api::types::mapToRCode(QDError::eBadParameter);
    }
    Adapter* const adapter = sdk::api::types::makeRetained<Adapter>(hostObject);
    if (adapter == nullptr) {
        return sdk::api::types::mapToRCode(QDError::eNoMemory);
    }
    out = adapter;
    return vantor::kRCodeSuccess;
}

}  // namespace

void AuthApi::setClientIdentity(const char* /*clientId*/) {}

vantor::RCode AuthApi::createOAuthCredentialsAuthorizer(vantor::http::IHttpSession* /*httpSession*/,
                                                        const char* /*tokenUri*/, const char* /*revokeUri*/,
                                                        const char* /*scope*/, const void* /*authData*/,
                                                        size_t /*authDataSize*/,
                                                        vantor::auth::ICredentialsSource* /*source*/,
                                                        vantor::auth::IHttpAuthorizer*& /*authorizer*/) {
    return notImplemented();
}

vantor::RCode AuthApi::createOAuthCodeGrantAuthorizer(
    vantor::http::IHttpSession* /*httpSession*/, const char* /*grantUri*/, const char* /*tokenUri*/,
    const char* /*revokeUri*/, const char* /*redirectUri*/, vantor::auth::ERedirectMode /*redirectMode*/,
    const char* /*scope*/, const void* /*authData*/, size_t /*authDataSize*/,
    vantor::auth::IOAuthCodeGrantSource* /*source*/, vantor::auth::IHttpAuthorizer*& /*authorizer*/) {
    return notImplemented();
}

vantor::RCode AuthApi::createOAuthCodeGrantTokenAuthorizer(
    vantor::http::IHttpSession* /*httpSession*/, const char* /*grantUri*/, const char* /*tokenUri*/,
    const char* /*revokeUri*/, const char* /*redirectUri*/, vantor::auth::ERedirectMode /*redirectMode*/,
    const char* /*scope*/, const char* /*authCode*/, vantor::auth::IHttpAuthorizer*& /*authorizer*/) {
    return notImplemented();
}

vantor::RCode AuthApi::getPersistentStateType(const void* /*authData*/, size_t /*authDataSize*/,
                                              vantor::auth::EAuthType& /*type*/) {
    return notImplemented();
}

vantor::RCode AuthApi::createAuthorizedHttpSession(vantor::auth::IHttpAuthorizer* /*authorizer*/,
                                                   vantor::http::IHttpSession*& /*httpSession*/) {
    return notImplemented();
}

vantor::RCode AuthApi::requestAutoLoginUrl(vantor::auth::IHttpAuthorizer* /*authorizer*/,
                                           const char* /*serviceUri*/, const char* /*targetUrl*/,
                                           vantor::auth::utility::IAutoLoginUrlHandler* /*handler*/,
                                           vantor::http::IHttpActiveRequest*& /*request*/) {
    return notImplemented();
}

vantor::RCode AuthApi::createCustomCredentialsSourceAdapter(
    vantor::auth::custom::ICustomCredentialsSource* customSource, vantor::auth::ICredentialsSource*& source) {
    return createRetained<CustomCredentialsSourceAdapter>(customSource, source);
}

vantor::RCode AuthApi::createCustomOAuthCodeGrantSourceAdapter(
    vantor::auth::custom::ICustomOAuthCodeGrantSource* customSource,
    vantor::auth::IOAuthCodeGrantSource*& source) {
    return createRetained<CustomOAuthCodeGrantSourceAdapter>(customSource, source);
}

}  // namespace endpoint::auth
