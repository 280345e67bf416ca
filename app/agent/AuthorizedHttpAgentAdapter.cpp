/*
 * Wraps the agent for the application. It fills in the OAuth addresses from the settings,
 * serialises JSON bodies and logs what is sent with secrets masked. It also copies the persisted
 * state into SecureBytes and queues it for the keychain. One callback controller is made at
 * construction and shared with the agent through an adapter, so the OAuth callback set later
 * during initialisation reaches the sign-in path.
 */
#include "app/agent/AuthorizedHttpAgentAdapter.h"

#include <vantor/foundation/RCode.h>
#include <vantor/http/EHttpMethod.h>
#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include <utility>

#include "app/agent/ApiCallbackControllerAdapter.h"
#include "app/core/AppLog.h"

namespace app::agent {

namespace {

using core::AppLog;

// Spaces a level of pretty-printed JSON.
constexpr int kJsonIndent = 2;

}  // namespace

AuthorizedHttpAgentAdapter::AuthorizedHttpAgentAdapter(platform::mainloop::MainLoop& loop,
                                                       core::AuthSettings settings,
                                                       keychain::VTRKeychain& keychain)
    : _settings(std::move(settings)),
      _keychain(keychain),
      _callbackController(std::make_shared<ApiCallbackController>(loop)),
      _agent(std::make_unique<AuthorizedHttpAgentImpl>(loop)) {
    _agent->setCallbackController(std::make_shared<ApiCallbackControllerAdapter>(_callbackController));
}

AuthorizedHttpAgentAdapter::~AuthorizedHttpAgentAdapter() = default;

bool AuthorizedHttpAgentAdapter::initializeAuthorizedHttpAgentWithCallbackObject(
    OAuthCallback oauthCallback, const platform::secrets::SecureBytes& persistedData) {
    // The OAuth callback is set before the build, so any sign-in request that arrives from then on
    // has a receiver.
    _callbackController->setOAuthCallback(std::move(oauthCallback));
    return resetWithData(&persistedData);
}

// A null pointer or empty bytes reach the agent as size 0, so the authoriser is built without
// persisted state.
bool AuthorizedHttpAgentAdapter::resetWithData(const platform::secrets::SecureBytes* data) {
    return _agent->requestAuthorizedHttpAgent(
        _settings.authGrantURI().c_str(), _settings.authTokenURI().c_str(), _settings.revokeURI().c_str(),
        _settings.redirectURI().c_str(), data != nullptr ? data->data() : nullptr,
        data != nullptr ? data->size() : 0);
}

bool AuthorizedHttpAgentAdapter::requestAuthorizedResource(const std::string& address, int requestType,
                                                           const nlohmann::json* data, bool allowOAuth,
                                                           ResponseCallback callback) {
    // A null object, or one that cannot be serialised, gives an empty body, which the agent sends
    // with no body block. The logged length is the serialised size.
    const std::string body = serializeData(data);
    AppLog::write("Sending data (length: %lu): \"%s\"", static_cast<unsigned long>(body.size()),
                  data != nullptr ? AppLog::maskSecrets(*data).c_str() : "(null)");
    return _agent->requestAuthorizedResource(
        address.c_str(), static_cast<vantor::http::EHttpMethod>(getVantorHttpMethodFrom(requestType)),
        body.data(), body.size(), allowOAuth, std::move(callback));
}

std::optional<platform::secrets::SecureBytes> AuthorizedHttpAgentAdapter::getPersistedAuthState() {
    vantor::types::RefPtr<vantor::types::IMemBlock> block;
    // Takes over the one reference the agent hands back, so the block is released when block goes
    // out of scope, after its bytes are copied.
    block.ref() = _agent->getPersistedAuthState();
    if (!block) {
        return std::nullopt;
    }
    return platform::secrets::SecureBytes(block->data(), block->size());
}

void AuthorizedHttpAgentAdapter::saveAuthData() {
    const std::optional<platform::secrets::SecureBytes> state = getPersistedAuthState();
    if (state) {
        // Queued: nothing waits for the keyring. A keychain that cannot store it leaves the state in
        // memory only, so the next start is signed out.
        static_cast<void>(_keychain.saveData(*state, keychain::VTRKeychainKeyCredentials));
    }
}

bool AuthorizedHttpAgentAdapter::revokeToken() {
    return _agent->revokeToken();
}

bool AuthorizedHttpAgentAdapter::inspectNavigation(const std::string& address) {
    // True only for kRCodeSuccess; any other answer, including kRCodeEnd when no sign-in is in
    // progress, gives false.
    return _agent->inspectNavigation(address.c_str()) == vantor::kRCodeSuccess;
}

void AuthorizedHttpAgentAdapter::grantAcquisitionFailure() {
    // Ends the sign-in in progress as cancelled by the user.
    _agent->grantAcquisitionFailure(vantor::kRCodeUserCanceled);
}

// The application's request type numbers are used directly as the library's method values; nothing
// is translated or checked.
int AuthorizedHttpAgentAdapter::getVantorHttpMethodFrom(int requestType) {
    return requestType;
}

// Pretty-prints with kJsonIndent spaces a level. A dump that throws, such as one over a string
// that is not valid UTF-8, is logged and yields an empty body.
std::string AuthorizedHttpAgentAdapter::serializeData(const nlohmann::json* data) {
    if (data == nullptr) {
        return {};
    }
    try {
        return data->dump(kJsonIndent);
    } catch (const nlohmann::json::exception& error) {
        AppLog::write("bv_jsonStringWithPrettyPrint: error: %s", error.what());
        return {};
    }
}

}  // namespace app::agent
