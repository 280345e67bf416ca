// The application's client of the meeting service's REST interface and the owner of the sign-in state:
// builds the authorised agent from the keychain, runs the sign-in sequence (profile, then meeting
// settings) and tells its observer the outcome, puts and deletes meetings for the Outlook observer, hands
// out create-meeting agents, and signs out. Every request goes through the agent adapter with a route of
// its own to one of the callbacks below.
//
// One exists, made by init (routes hold it until their answers). Owns the adapter (shared with the create
// agents); holds the observer, the telemetry, the cookie storage and the sign-in controller strongly; the
// main loop and the keychain must outlive it. Main thread only, except updateProMeeting and
// deleteProMeeting, which the Outlook observer thread calls; their answers come back on the main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/VTRApiResponse.h"
#include "app/core/AuthSettings.h"
#include "app/core/ServiceSettings.h"
#include "app/keychain/VTRKeychain.h"
#include "app/outlook/MeetingUpdater.h"
#include "app/rest/HttpCookieStorage.h"
#include "app/rest/OAuthFlowController.h"
#include "app/rest/VTRAPIObserver.h"
#include "app/rest/VTRCreateMeetingAgent.h"
#include "app/user/VTRUser.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mainloop/MainLoop.h"

namespace app::agent {
class AuthorizedHttpAgentAdapter;
}
namespace app::telemetry {
class VTRTelemetry;
}

namespace app::rest {

class VTRAPI;
using VTRAPIPtr = std::shared_ptr<VTRAPI>;

class VTRAPI : public outlook::MeetingUpdater, public std::enable_shared_from_this<VTRAPI> {
public:
    static constexpr char kProfilePath[] = "/admin/rest/v1/me";
    static constexpr char kSettingsPath[] = "/PLV/rest/v2/settings";
    // Followed by the meeting identifier.
    static constexpr char kMeetingPathPrefix[] = "/PLV/rest/v2/meetings/";
    // The reason of the failure a sign-in step reports when the adapter could not send its request.
    static constexpr char kNotSentReason[] = "The request could not be sent.";
    // Added to the query of a sign-in address after the session cookies went: the sign-in runs in the
    // user's browser, whose own session with the service the application cannot delete, so the service
    // is asked to request the account again instead.
    static constexpr char kAskForAccountParameter[] = "prompt=login";

    // A client with a new agent adapter over loop, signing in with authSettings and keeping the
    // authorisation state in keychain, sending to the API host of settings and keeping the user in
    // defaults. cookies may be null: the process then keeps no cookies. loop and keychain must outlive it.
    static VTRAPIPtr init(platform::mainloop::MainLoop& loop, const core::ServiceSettings& settings,
                          const core::AuthSettings& authSettings, keychain::VTRKeychain& keychain,
                          platform::defaults::UserDefaults defaults, HttpCookieStoragePtr cookies);

    VTRAPI(const VTRAPI&) = delete;
    VTRAPI& operator=(const VTRAPI&) = delete;

    // Builds the agent from the keychain's state, with controller (none: such sign-ins are dropped)
    // receiving every sign-in that needs the user, its address carrying kAskForAccountParameter when it is
    // the first since the session cookies went; logs "Successfully set up AuthorizedHttpAgent" or "Error on
    // setting up AuthorizedHttpAgent". Returns at once: the keychain is read on its own thread, so that a
    // keyring that does not answer holds up no work of the main loop; once it has answered, the agent is
    // built and ready runs on the main loop, told whether the state read has at least one byte. Until
    // then the client keeps ready and holds controller weakly, on the main thread. Called once.
    void initializeWithController(OAuthFlowControllerPtr controller,
                                  std::function<void(bool authDataAvailable)> ready);

    // Starts a sign-in: removes the session cookies and requests the profile, allowing an interactive
    // sign-in. Asked for while the agent waits for the keychain, it starts once ready has run.
    void asyncSignIn();
    // The profile answer. Without an observer nothing happens. A successful answer that is a JSON object
    // becomes vantorUser and the settings are requested (interactive unless the answer is silent); any
    // other answer fails the sign-in.
    void asyncSignInCallback(const api::VTRApiResponse& response);
    // The settings answer. Successful and without "errors": saves the authorisation state, gives the user
    // to telemetry, stores it in the user defaults and tells the observer. Otherwise fails the sign-in.
    void asyncSignInGetSettingsCallback(const api::VTRApiResponse& response);
    // A failed sign-in step: forgets the user and signs out; then, unless the user gave up the sign-in
    // (2028), tells the observer the error of VTRErrors, silent as the response.
    void asyncResponseFailedCallback(const api::VTRApiResponse& response);

    // PUTs the event's request data to the meeting, without interactive sign-in. An identifier that is not
    // decimal digits, or no event, sends nothing; both that and a refused request are only logged. Safe
    // on any thread.
    void updateProMeeting(const outlook::VTROutlookEventPtr& event, const std::string& meetingId) override;
    // DELETEs the meeting, without interactive sign-in; as updateProMeeting otherwise.
    void deleteProMeeting(const std::string& meetingId) override;
    // The answer of an update or deletion, whatever it says: saves the authorisation state.
    void asyncUpdateDeleteCallback();

    // A new create agent over this client's adapter, with its telemetry.
    VTRCreateMeetingAgentPtr getCreateMeetingAgent();

    // Ends the signed-in state, in this order: session cookies, telemetry user, stored user, vantorUser,
    // token revoke, keychain item, and an agent rebuilt without state.
    void signOut();
    // Deletes every cookie whose domain holds "authentication", or else "vantor" (case-sensitive),
    // logging "Deleted session cookie <name> for <domain>" for each, and has the next sign-in address ask
    // for the account.
    void removeSessionCookies();
    // The address a sign-in hands to the browser: address, with kAskForAccountParameter added when it is
    // the first since the session cookies went.
    std::string signInAddress(const std::string& address);

    // The user of a profile answer: "email", "firstName", "lastName", "key" (organizerKey) and
    // "accountKey"; a member that is missing or no text stays none.
    static user::VTRUser userFromProfile(const nlohmann::json& profile);

    const VTRAPIObserverPtr& observer() const { return observer_; }
    void setObserver(VTRAPIObserverPtr observer) { observer_ = std::move(observer); }
    const std::optional<user::VTRUser>& vantorUser() const { return vantorUser_; }
    void setVantorUser(std::optional<user::VTRUser> user) { vantorUser_ = std::move(user); }
    const std::shared_ptr<telemetry::VTRTelemetry>& telemetry() const { return telemetry_; }
    void setTelemetry(std::shared_ptr<telemetry::VTRTelemetry> telemetry) {
        telemetry_ = std::move(telemetry);
    }
    const std::shared_ptr<agent::AuthorizedHttpAgentAdapter>& httpAgent() const { return httpAgent_; }

private:
    VTRAPI(platform::mainloop::MainLoop& loop, const core::ServiceSettings& settings,
           const core::AuthSettings& authSettings, keychain::VTRKeychain& keychain,
           platform::defaults::UserDefaults defaults, HttpCookieStoragePtr cookies);

    // Builds the agent from data with the set-up's controller (initializeWithController), runs its ready,
    // then a sign-in asked for meanwhile.
    void setUpAgent(const platform::secrets::SecureBytes& data);
    // Sends a sign-in step's GET to path with callback; a refused request fails the sign-in at once.
    void sendSignInRequest(const char* path, bool allowOAuth,
                           void (VTRAPI::*callback)(const api::VTRApiResponse&));
    // Sends an update or deletion of the meeting; what names the change in log lines.
    void sendMeetingChange(int requestType, const std::string& meetingId, const nlohmann::json* data,
                           const char* what);

    const std::shared_ptr<agent::AuthorizedHttpAgentAdapter> httpAgent_;  // never null
    platform::mainloop::MainLoop& loop_;                                  // raw, not owned
    keychain::VTRKeychain& keychain_;                                     // raw, not owned
    const platform::defaults::UserDefaults defaults_;
    const core::ServiceSettings settings_;
    const std::string apiBase_;                           // "https://<API host>"
    const HttpCookieStoragePtr cookies_;                  // null: no cookies
    VTRAPIObserverPtr observer_;                          // null until set
    std::optional<user::VTRUser> vantorUser_;             // none while signed out
    std::shared_ptr<telemetry::VTRTelemetry> telemetry_;  // null until set
    bool askForAccount_ = false;                          // from removeSessionCookies to the next sign-in
    bool settingUp_ = false;         // from initializeWithController until its agent is built
    bool signInAfterSetUp_ = false;  // asyncSignIn was asked for while settingUp_
    // initializeWithController's arguments while settingUp_.
    std::weak_ptr<OAuthFlowController> setUpController_;
    std::function<void(bool)> setUpReady_;
};

}  // namespace app::rest
