/*
 * Runs the sign-in as a chain of main-loop callbacks. The keychain read builds the agent in
 * setUpAgent, and a sign-in asked for before then is held by settingUp_ and signInAfterSetUp_. The
 * profile GET then leads to the settings GET, and every failed step goes through
 * asyncResponseFailedCallback, which signs out before telling the observer. Request callbacks
 * capture a shared_ptr to the client, while the keychain's callback holds it only weakly.
 * askForAccount_ links removeSessionCookies to signInAddress, and meeting updates and deletions
 * share sendMeetingChange.
 */
#include "app/rest/VTRAPI.h"

#include <vantor/foundation/RCode.h>

#include <utility>

#include "app/agent/AuthorizedHttpAgentAdapter.h"
#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/rest/JsonValues.h"
#include "app/rest/MeetingId.h"
#include "app/telemetry/VTRTelemetry.h"

namespace app::rest {

namespace {

using agent::AuthorizedHttpAgentAdapter;
using core::AppLog;

// The domain parts of the sign-in pages' cookies, tried in this order.
constexpr const char* kSessionCookieDomains[] = {"authentication", "vantor"};

// Matching is a case-sensitive substring test, and one part is enough. A domain holding "Vantor"
// with a capital V matches neither part.
bool isSessionCookie(const HttpCookie& cookie) {
    for (const char* part : kSessionCookieDomains) {
        if (cookie.domain.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

VTRAPIPtr VTRAPI::init(platform::mainloop::MainLoop& loop, const core::ServiceSettings& settings,
                       const core::AuthSettings& authSettings, keychain::VTRKeychain& keychain,
                       platform::defaults::UserDefaults defaults, HttpCookieStoragePtr cookies) {
    // Uses new rather than make_shared because the constructor is private. shared_ptr ownership
    // from the start is what lets weak_from_this and shared_from_this work later.
    return VTRAPIPtr(
        new VTRAPI(loop, settings, authSettings, keychain, std::move(defaults), std::move(cookies)));
}

VTRAPI::VTRAPI(platform::mainloop::MainLoop& loop, const core::ServiceSettings& settings,
               const core::AuthSettings& authSettings, keychain::VTRKeychain& keychain,
               platform::defaults::UserDefaults defaults, HttpCookieStoragePtr cookies)
    : httpAgent_(std::make_shared<AuthorizedHttpAgentAdapter>(loop, authSettings, keychain)),
      loop_(loop),
      keychain_(keychain),
      defaults_(std::move(defaults)),
      settings_(settings),
      apiBase_("https://" + settings.apiHost()),
      cookies_(std::move(cookies)) {}

void VTRAPI::initializeWithController(OAuthFlowControllerPtr controller,
                                      std::function<void(bool authDataAvailable)> ready) {
    // Set before the keychain is asked, so that an asyncSignIn arriving before its answer is
    // deferred instead of reaching an agent that was never initialised.
    settingUp_ = true;
    setUpController_ = std::move(controller);
    setUpReady_ = std::move(ready);
    // The answer is let go of on the keychain's thread when the loop ends before the keyring answers: it
    // holds the client weakly only, so that neither the client nor what it keeps for the set-up (the
    // popup's controller at launch) ends there.
    keychain_.loadData(keychain::VTRKeychainKeyCredentials, loop_,
                       [client = weak_from_this()](const platform::secrets::SecureBytes& data) {
                           if (const VTRAPIPtr api = client.lock()) {
                               api->setUpAgent(data);
                           }
                       });
}

void VTRAPI::setUpAgent(const platform::secrets::SecureBytes& data) {
    // The set-up's arguments are taken out with exchange, so the client stops holding them once
    // the agent is built.
    const std::function<void(bool)> ready = std::exchange(setUpReady_, nullptr);
    agent::OAuthCallback startFlow;
    // The controller is held only weakly during set-up. If it is gone by now, startFlow stays
    // empty and sign-ins that need the user have nowhere to go.
    if (OAuthFlowControllerPtr controller = std::exchange(setUpController_, {}).lock()) {
        // The adapter, and so this callback, may outlive the client: the create agents share it.
        startFlow = [controller = std::move(controller),
                     client = weak_from_this()](const std::string& address) {
            const VTRAPIPtr api = client.lock();
            // When the client is gone, the address is passed on unchanged, without the
            // ask-for-account parameter.
            controller->startOAuthFlow(api ? api->signInAddress(address) : address);
        };
    }
    const bool built =
        httpAgent_->initializeAuthorizedHttpAgentWithCallbackObject(std::move(startFlow), data);
    AppLog::line(built ? "Successfully set up AuthorizedHttpAgent"
                       : "Error on setting up AuthorizedHttpAgent");
    // Cleared before ready runs, so that an asyncSignIn called from ready is sent at once rather
    // than deferred again.
    settingUp_ = false;
    if (ready) {
        // ready is told whether the keychain held any bytes, not whether the agent was built.
        ready(!data.empty());
    }
    if (signInAfterSetUp_) {
        signInAfterSetUp_ = false;
        asyncSignIn();
    }
}

void VTRAPI::asyncSignIn() {
    if (settingUp_) {
        // Without its agent the request would be refused, and the failed sign-in would sign out.
        AppLog::line("Sign-in waits for the keychain");
        signInAfterSetUp_ = true;
        return;
    }
    // The cookies go first, so the sign-in page this request may need carries the ask-for-account
    // parameter.
    removeSessionCookies();
    sendSignInRequest(kProfilePath, true, &VTRAPI::asyncSignInCallback);
}

void VTRAPI::asyncSignInCallback(const api::VTRApiResponse& response) {
    // Without an observer the answer is dropped. No settings request is sent, and vantorUser_
    // keeps its value.
    if (!observer_) {
        return;
    }
    // A successful answer that is no JSON object has no user to make.
    if (!response.isSuccessful() || !response.response()) {
        asyncResponseFailedCallback(response);
        return;
    }
    vantorUser_ = userFromProfile(*response.response());
    // A silent profile answer sends the settings request with allowOAuth false, so a sign-in that
    // started silently never shows a page halfway through.
    sendSignInRequest(kSettingsPath, !response.silent, &VTRAPI::asyncSignInGetSettingsCallback);
}

void VTRAPI::asyncSignInGetSettingsCallback(const api::VTRApiResponse& response) {
    // An "errors" member of any type fails the step even when the status is successful. Unlike the
    // profile step, a successful answer that is no JSON object passes here.
    if (!response.isSuccessful() ||
        (response.response() && memberOf(*response.response(), "errors") != nullptr)) {
        asyncResponseFailedCallback(response);
        return;
    }
    // The authorisation state is saved only once both steps have succeeded.
    httpAgent_->saveAuthData();
    if (telemetry_ && vantorUser_) {
        telemetry_->setUserInfo(*vantorUser_);
    }
    if (vantorUser_) {
        vantorUser_->writeToUserDefaults(defaults_);
    }
    if (observer_) {
        observer_->onGetProUser(vantorUser_, std::nullopt, response.silent);
    }
}

void VTRAPI::asyncResponseFailedCallback(const api::VTRApiResponse& response) {
    vantorUser_.reset();
    signOut();
    // By this point the client is signed out whatever the code. A user cancel skips only the
    // observer, so the user sees no error.
    if (response.returnCode == vantor::kRCodeUserCanceled || !observer_) {
        return;
    }
    observer_->onGetProUser(std::nullopt, api::VTRErrors::createErrorFromAPIResponse(&response),
                            response.silent);
}

void VTRAPI::updateProMeeting(const outlook::VTROutlookEventPtr& event, const std::string& meetingId) {
    if (!event) {
        AppLog::write("Meeting update without an event: nothing sent");
        return;
    }
    const nlohmann::json data = event->requestData();
    sendMeetingChange(AuthorizedHttpAgentAdapter::kPut, meetingId, &data, "update");
}

void VTRAPI::deleteProMeeting(const std::string& meetingId) {
    sendMeetingChange(AuthorizedHttpAgentAdapter::kDelete, meetingId, nullptr, "deletion");
}

void VTRAPI::asyncUpdateDeleteCallback() {
    httpAgent_->saveAuthData();
}

VTRCreateMeetingAgentPtr VTRAPI::getCreateMeetingAgent() {
    // Each call makes a new agent over the shared adapter and hands it telemetry_ as it is at this
    // moment, which may still be null.
    VTRCreateMeetingAgentPtr createAgent = VTRCreateMeetingAgent::initWithHttpAgent(httpAgent_, settings_);
    createAgent->setTelemetry(telemetry_);
    return createAgent;
}

void VTRAPI::signOut() {
    removeSessionCookies();
    if (telemetry_) {
        telemetry_->resetUserInfo();
    }
    user::VTRUser::removeFromUserDefaults(defaults_);
    vantorUser_.reset();
    // The token is revoked while the adapter still holds it, before the keychain item is deleted
    // and the agent is reset.
    httpAgent_->revokeToken();
    // Queued after the saves before it; nothing waits for it.
    (void)keychain_.deleteKey(keychain::VTRKeychainKeyCredentials);
    // Leaves the agent without state, so the next request that may sign in needs the user again.
    httpAgent_->resetWithData(nullptr);
}

void VTRAPI::removeSessionCookies() {
    // Set even without a cookie storage, so the next sign-in page still asks for the account.
    askForAccount_ = true;
    if (!cookies_) {
        return;
    }
    for (const HttpCookie& cookie : cookies_->cookies()) {
        if (isSessionCookie(cookie)) {
            AppLog::write("Deleted session cookie %s for %s", cookie.name.c_str(), cookie.domain.c_str());
            cookies_->deleteCookie(cookie);
        }
    }
}

// Example: "p?a=1#f" becomes "p?a=1&prompt=login#f", and "p#x?y" becomes "p?prompt=login#x?y",
// because the '?' is only looked for before the '#'. With no '#', substr(0, npos) keeps the whole
// address and no fragment is appended.
std::string VTRAPI::signInAddress(const std::string& address) {
    if (!askForAccount_) {
        return address;
    }
    // Cleared on first use, so only one address per cookie removal carries the parameter.
    askForAccount_ = false;
    const size_t fragment = address.find('#');
    const std::string beforeFragment = address.substr(0, fragment);
    const char joint = beforeFragment.find('?') == std::string::npos ? '?' : '&';
    return beforeFragment + joint + kAskForAccountParameter +
           (fragment == std::string::npos ? std::string() : address.substr(fragment));
}

user::VTRUser VTRAPI::userFromProfile(const nlohmann::json& profile) {
    user::VTRUser user;
    user.setEmail(textAt(profile, "email"));
    user.setFirstName(textAt(profile, "firstName"));
    user.setLastName(textAt(profile, "lastName"));
    user.setOrganizerKey(textAt(profile, "key"));
    user.setAccountKey(textAt(profile, "accountKey"));
    return user;
}

void VTRAPI::sendSignInRequest(const char* path, bool allowOAuth,
                               void (VTRAPI::*callback)(const api::VTRApiResponse&)) {
    // The step's callback is a member-function pointer called on the captured shared_ptr, which
    // keeps the client alive until the answer.
    const bool sent = httpAgent_->requestAuthorizedResource(
        apiBase_ + path, AuthorizedHttpAgentAdapter::kGet, nullptr, allowOAuth,
        [self = shared_from_this(), callback](const api::VTRApiResponse& response) {
            ((*self).*callback)(response);
        });
    if (sent) {
        return;
    }
    // Without an answer the sign-in would stop where it is, with nothing shown.
    api::VTRApiResponse notSent;
    // An empty body, return code 0 and kNotSentReason make up the general error the observer sees.
    // The call happens before this function returns, so the observer hears of the failure inside
    // the caller's asyncSignIn.
    notSent.setResponseFromData("");
    notSent.returnCode = 0;
    notSent.errorMessage = kNotSentReason;
    // Mirrors what a silent step would report: an interactive step's failure is shown, while a
    // silent one is not.
    notSent.silent = !allowOAuth;
    asyncResponseFailedCallback(notSent);
}

void VTRAPI::sendMeetingChange(int requestType, const std::string& meetingId, const nlohmann::json* data,
                               const char* what) {
    // Only one or more digits pass, so "", "12a" and "../123" never become part of the request
    // path.
    if (!isMeetingId(meetingId)) {
        AppLog::write("Meeting %s without a meeting id: nothing sent", what);
        return;
    }
    const bool sent = httpAgent_->requestAuthorizedResource(
        apiBase_ + kMeetingPathPrefix + meetingId, requestType, data, false,
        [self = shared_from_this()](const api::VTRApiResponse&) { self->asyncUpdateDeleteCallback(); });
    if (!sent) {
        AppLog::write("Meeting %s of %s could not be sent", what, meetingId.c_str());
    }
}

}  // namespace app::rest
