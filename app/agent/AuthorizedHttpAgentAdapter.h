// The application's door to the authorised agent, for the REST client, the create-meeting agent and the
// sign-in view: rebuilds the agent from the persisted state, sends requests by request type and JSON
// data, each with its own response callback, saves the persisted state in the keychain, revokes, and
// passes the sign-in view's navigations on.
//
// Owns the agent and the callback controller; holds the main loop and the keychain, which must outlive
// it. Response and sign-in callbacks run on the main thread, the sending or delivering thread waiting for
// them. Requests may be sent on any thread; the rest is called on the main thread. Destroy it once the
// main loop has ended or no response is on its way.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/agent/ApiCallbackController.h"
#include "app/agent/AuthorizedHttpAgentImpl.h"
#include "app/core/AuthSettings.h"
#include "app/keychain/VTRKeychain.h"
#include "platform/mainloop/MainLoop.h"
#include "platform/secrets/SecureBytes.h"

namespace app::agent {

class AuthorizedHttpAgentAdapter {
public:
    // The request types, one per HTTP method; the application sends the first four.
    static constexpr int kGet = 0;
    static constexpr int kPost = 1;
    static constexpr int kPut = 2;
    static constexpr int kDelete = 3;
    static constexpr int kHead = 4;
    static constexpr int kPatch = 5;
    static constexpr int kOptions = 6;

    // The agent (no library object yet), the controller and the controller's adapter, handed to the
    // agent. settings gives the OAuth addresses of every rebuild.
    AuthorizedHttpAgentAdapter(platform::mainloop::MainLoop& loop, core::AuthSettings settings,
                               keychain::VTRKeychain& keychain);
    ~AuthorizedHttpAgentAdapter();
    AuthorizedHttpAgentAdapter(const AuthorizedHttpAgentAdapter&) = delete;
    AuthorizedHttpAgentAdapter& operator=(const AuthorizedHttpAgentAdapter&) = delete;

    // Makes oauthCallback the receiver of every sign-in address (on the main thread), then
    // resetWithData(&persistedData): persistedData is the keychain's "AuthData", empty when absent.
    bool initializeAuthorizedHttpAgentWithCallbackObject(OAuthCallback oauthCallback,
                                                         const platform::secrets::SecureBytes& persistedData);
    // Rebuilds the agent's sessions and authoriser from the OAuth addresses and data (null: no state, as
    // after sign-out). False when a step failed (the agent printed it).
    bool resetWithData(const platform::secrets::SecureBytes* data);
    // Sends one request: data (null: none) as pretty JSON, the method of requestType; callback hears its
    // response on the main thread, silent when allowOAuth is false. Each request keeps its own callback,
    // whichever thread sent it. False when it was not sent: no callback follows.
    bool requestAuthorizedResource(const std::string& address, int requestType, const nlohmann::json* data,
                                   bool allowOAuth, ResponseCallback callback);
    // A copy of the persisted state; none when the agent has none.
    std::optional<platform::secrets::SecureBytes> getPersistedAuthState();
    // Has the keychain store the persisted state under "AuthData" and returns at once; nothing without a
    // state. When the keychain cannot store it, it is stored nowhere else.
    void saveAuthData();
    // The agent's revokeToken: true when the revoke was started (its outcome is only printed).
    bool revokeToken();
    // Whether the sign-in view keeps browsing: true while the agent answers 2000 for the address; false
    // at the redirect address, where the library takes over.
    bool inspectNavigation(const std::string& address);
    // The user abandoned the sign-in: the waiting request fails with 2028.
    void grantAcquisitionFailure();

    // The library's method of a request type: the same number (0 GET ... 6 OPTIONS).
    static int getVantorHttpMethodFrom(int requestType);
    // data as pretty-printed JSON text; empty for null, and (with a log line) when it cannot be written.
    static std::string serializeData(const nlohmann::json* data);

    ApiCallbackController& callbackController() { return *_callbackController; }

private:
    core::AuthSettings _settings;                                // the OAuth addresses
    keychain::VTRKeychain& _keychain;                            // raw, not owned
    std::shared_ptr<ApiCallbackController> _callbackController;  // never null
    std::unique_ptr<AuthorizedHttpAgentImpl> _agent;             // never null
};

}  // namespace app::agent
