/*
 * Tests the REST client against a controllable service through RestRig. VTRAPITest starts the
 * library and signs in as each test needs, then checks the service's request log, the keychain,
 * the user defaults, telemetry and cookies. VTRAPIWithoutLibraryTest only makes the client, so
 * every request is refused, which drives the failure and validation paths without running the
 * loop. Tests advance the main loop with runUntil, and they watch outcomes through the rig's
 * recording observer and the recording sign-in controller, whose addresses list grows with each
 * sign-in page.
 */
#include "app/rest/VTRAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/keychain/testing/GatedSecretStore.h"
#include "app/rest/testing/RestRig.h"
#include "platform/mainloop/ManualMainLoop.h"

namespace app::rest {
namespace {

using core::AppLog;
using testing::RestRig;

// Request lines are written as method, a space, then path. kRevokeLine is the token revoke that
// signOut sends through the adapter.
constexpr char kMeLine[] = "GET /admin/rest/v1/me";
constexpr char kSettingsLine[] = "GET /PLV/rest/v2/settings";
constexpr char kRevokeLine[] = "POST /oauth/v1.1/revoke";

// Every field is filled, so the tests can tell from the user defaults whether a sign-out removed
// it.
user::VTRUser storedUser() {
    user::VTRUser user;
    user.setFirstName("Stored");
    user.setLastName("User");
    user.setOrganizerKey("1");
    user.setAccountKey("2");
    user.setEmail("stored@example.org");
    return user;
}

// The library against the stand-in; each test signs in as it needs.
class VTRAPITest : public ::testing::Test {
protected:
    // An ASSERT here ends the test when the rig cannot start the library or the service.
    void SetUp() override { ASSERT_TRUE(rig_.start()); }

    RestRig rig_;
};

TEST_F(VTRAPITest, TheAgentIsBuiltOnceTheKeychainAnsweredAndASignInAskedForMeanwhileWaitsForIt) {
    ASSERT_TRUE(rig_.signIn());
    // The next start's client, which the rig lets go of after its loop has ended, as its own.
    rig_.api = VTRAPI::init(rig_.agent.loop, core::ServiceSettings::load(rig_.defaults),
                            rig_.agent.authSettings(), rig_.agent.keychain, rig_.defaults, rig_.cookies);
    const VTRAPIPtr& api = rig_.api;
    api->setObserver(rig_.observer);
    // Baselines taken after the first sign-in, so the later checks count only what this client
    // does.
    const size_t outcomes = rig_.observer->outcomes.size();
    const size_t signIns = rig_.oauth->addresses.size();
    std::vector<std::string> steps;
    AppLog::Capture log;

    api->initializeWithController(rig_.oauth, [&](bool authDataAvailable) {
        steps.push_back(authDataAvailable ? "ready with the state" : "ready without");
    });
    // The keychain's answer waits for the main loop: nothing is built yet, and a sign-in waits.
    EXPECT_TRUE(steps.empty());
    // Called before the keychain answered, so it is only deferred: the waiting line is logged and
    // no agent is built yet.
    api->asyncSignIn();
    EXPECT_TRUE(log.contains("Sign-in waits for the keychain"));
    EXPECT_FALSE(log.contains("Successfully set up AuthorizedHttpAgent"));

    // Built from the stored state, the agent signs in silently with its refresh token: no page is shown.
    ASSERT_TRUE(rig_.runUntil([&] { return rig_.observer->outcomes.size() > outcomes; }));
    EXPECT_EQ(steps, std::vector<std::string>{"ready with the state"});
    EXPECT_TRUE(log.contains("Successfully set up AuthorizedHttpAgent"));
    ASSERT_TRUE(rig_.observer->outcomes.back().user);
    EXPECT_FALSE(rig_.observer->outcomes.back().error);
    // An unchanged address count shows the controller was never asked, so the refresh token was
    // enough.
    EXPECT_EQ(rig_.oauth->addresses.size(), signIns);
}

TEST_F(VTRAPITest, WhileTheKeychainIsReadTheSetUpsArgumentsStayOnTheMainThread) {
    keychain::testing::GatedSecretStore store;
    platform::mainloop::ManualMainLoop loop(AppLog::sink());
    keychain::VTRKeychain keychain(store);  // after the loop, to which it answers
    // The controller and ready's capture are watched through weak pointers, to see who still holds
    // them.
    auto controller = std::make_shared<testing::RecordingOAuthFlow>();
    const std::weak_ptr<testing::RecordingOAuthFlow> controllerHeld = controller;
    auto readyCapture = std::make_shared<int>(0);
    const std::weak_ptr<int> readyHeld = readyCapture;
    VTRAPIPtr api = VTRAPI::init(loop, core::ServiceSettings::load(rig_.defaults), rig_.agent.authSettings(),
                                 keychain, rig_.defaults, rig_.cookies);
    api->initializeWithController(controller, [readyCapture = std::move(readyCapture)](bool) {});
    // The read has reached the gated store, which holds it until open is called.
    ASSERT_TRUE(store.awaitCalls(1));

    // The user quits while the keyring does not answer: the popup's controller goes with the interface.
    controller.reset();
    // Expired at once, because during set-up the client held the controller only weakly.
    EXPECT_TRUE(controllerHeld.expired());
    // Ends the loop before the keyring answers, so setUpAgent never runs.
    loop.end();
    // The keyring answers to the ended loop, which drops the answer on the keychain's thread; the read
    // after it returns once that is done.
    store.open();
    EXPECT_FALSE(keychain.isAuthDataAvailable());
    // ready went nowhere with it: it goes with the client, here.
    EXPECT_FALSE(readyHeld.expired());
    api.reset();
    // Dropping the client frees it, with nothing left on another thread.
    EXPECT_TRUE(readyHeld.expired());
}

TEST_F(VTRAPITest, SignInMakesTheUserFromTheProfileAndKeepsIt) {
    // Presets the profile the service will answer with. The keys are checked later in the client,
    // the defaults and telemetry.
    ASSERT_TRUE(rig_.agent.service().control(
        "POST", "/_standin/profile",
        R"({"firstName": "Ada", "lastName": "Lovelace", "key": "300000003", "accountKey": "400000004"})"));
    ASSERT_TRUE(rig_.signIn());

    ASSERT_EQ(rig_.observer->outcomes.size(), 1u);
    const testing::SignInOutcome& outcome = rig_.observer->outcomes[0];
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.silent);
    ASSERT_TRUE(outcome.user);
    EXPECT_EQ(outcome.user->firstName(), "Ada");
    EXPECT_EQ(outcome.user->lastName(), "Lovelace");
    EXPECT_EQ(outcome.user->organizerKey(), "300000003");
    EXPECT_EQ(outcome.user->accountKey(), "400000004");
    // Only the presence of an email is checked, since the preset above sets none.
    ASSERT_TRUE(outcome.user->email());
    EXPECT_EQ(rig_.api->vantorUser(), outcome.user);
    EXPECT_EQ(user::VTRUser::initFromUserDefaults(rig_.defaults), outcome.user);
    EXPECT_TRUE(rig_.agent.keychain.isAuthDataAvailable());
    // Telemetry takes the organizer key and uses the email as the user id.
    EXPECT_EQ(rig_.telemetry->organizerKey(), "300000003");
    EXPECT_EQ(rig_.telemetry->userId(), *outcome.user->email());

    const std::vector<std::string> lines = rig_.requestLines();
    const auto me = std::find(lines.begin(), lines.end(), kMeLine);
    ASSERT_NE(me, lines.end());
    // The search starts at the profile line, so the settings request must come after it.
    EXPECT_NE(std::find(me, lines.end(), kSettingsLine), lines.end());
}

TEST_F(VTRAPITest, FailedSettingsSignOutBeforeTheObserverHearsTheError) {
    // Each case makes the service fail the settings GET by the named preset. The expected code is
    // what VTRErrors makes of that answer.
    const struct {
        const char* name;
        const char* preset;
        int64_t code;
    } cases[] = {
        {"errors in a 200 answer", "errors-200", api::VTRErrors::kGeneralError},
        {"access denied", "access-denied", api::VTRErrors::kAccessDenied},
        {"server error", "server-error", api::VTRErrors::kGeneralError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig is shared across cases, so the previous case's outcome is cleared.
        rig_.observer->outcomes.clear();
        rig_.fail("GET", "/PLV/rest/v2/settings", c.preset);
        bool signedOutFirst = false;
        // Runs inside onGetProUser, so it records whether the keychain, the client's user and the
        // stored user were already gone when the observer heard.
        rig_.observer->whenCalled = [&] {
            signedOutFirst = !rig_.agent.keychain.isAuthDataAvailable() && !rig_.api->vantorUser() &&
                             !user::VTRUser::initFromUserDefaults(rig_.defaults);
        };
        // Written again for each case, so that each sign-out has a stored user to remove.
        storedUser().writeToUserDefaults(rig_.defaults);
        ASSERT_TRUE(rig_.signIn());

        ASSERT_EQ(rig_.observer->outcomes.size(), 1u);
        const testing::SignInOutcome& outcome = rig_.observer->outcomes[0];
        EXPECT_FALSE(outcome.user);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.error->domain, api::VTRErrors::kErrorDomain);
        EXPECT_FALSE(outcome.silent);
        EXPECT_TRUE(signedOutFirst);
        EXPECT_TRUE(rig_.telemetry->userId().empty());
        // The token the sign-in got is revoked.
        EXPECT_TRUE(rig_.waitForRequest(kRevokeLine));
        // Clears this case's failure preset and service state before the next case.
        ASSERT_TRUE(rig_.agent.service().control("POST", "/_standin/reset"));
    }
}

TEST_F(VTRAPITest, ASignInTheUserGaveUpSignsOutWithoutTellingTheObserver) {
    storedUser().writeToUserDefaults(rig_.defaults);
    rig_.api->asyncSignIn();
    // Waits for the sign-in page's address, that is, a sign-in that now needs the user.
    ASSERT_TRUE(rig_.runUntil([&] { return !rig_.oauth->addresses.empty(); }));
    // Sign-out deletes the sign-in pages' cookies: the sign of its having run.
    rig_.cookies->add({"session", "login.vantor.example"});
    // Ends the pending interactive sign-in without a grant.
    rig_.api->httpAgent()->grantAcquisitionFailure();
    ASSERT_TRUE(rig_.runUntil([&] { return rig_.cookies->cookies().empty(); }));
    // The sign-out ran, as the empty cookie store shows, yet the observer heard nothing.
    EXPECT_TRUE(rig_.observer->outcomes.empty());
    EXPECT_FALSE(user::VTRUser::initFromUserDefaults(rig_.defaults));
    EXPECT_FALSE(rig_.api->vantorUser());
}

TEST_F(VTRAPITest, UpdatesAndDeletionsGoWithTheTokenAndNeverSignIn) {
    ASSERT_TRUE(rig_.signIn());
    // The one sign-in page of rig_.signIn, compared again at the end to show updates and deletions
    // asked for none.
    ASSERT_EQ(rig_.oauth->addresses.size(), 1u);
    const auto event = std::make_shared<outlook::VTROutlookEvent>();
    event->setSubject(std::string("Moved"));
    // Appears in the request body as meetingType "recurring", next to the subject.
    event->setIsRecurring(true);

    const struct {
        const char* name;
        std::function<void()> send;
        const char* method;
        std::map<std::string, std::string> body;
    } cases[] = {
        {"update",
         [&] { rig_.api->updateProMeeting(event, "123"); },
         "PUT",
         {{"subject", "Moved"}, {"meetingType", "recurring"}}},
        {"deletion", [&] { rig_.api->deleteProMeeting("123"); }, "DELETE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every answer, 404 here, saves the authorisation state again.
        ASSERT_TRUE(rig_.agent.keychain.deleteKey(keychain::VTRKeychainKeyCredentials).get());
        c.send();
        ASSERT_TRUE(rig_.runUntil([&] { return rig_.agent.keychain.isAuthDataAvailable(); }));
        const auto log = rig_.requestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().method, c.method);
        EXPECT_EQ(log.back().path, "/PLV/rest/v2/meetings/123");
        // The request carried the signed-in token, as the service records it.
        EXPECT_EQ(log.back().authorization, "valid");
        EXPECT_EQ(log.back().body, c.body);
        // The service knows no meeting 123. The 404 answer still saves the authorisation state.
        EXPECT_EQ(log.back().status, 404);
    }
    EXPECT_EQ(rig_.oauth->addresses.size(), 1u);
}

TEST_F(VTRAPITest, SignOutEndsEverySignedInState) {
    ASSERT_TRUE(rig_.signIn());
    ASSERT_TRUE(rig_.api->vantorUser());
    // Of these two, only the first holds one of the session cookie parts. The other must survive,
    // as the size check of 1 below shows.
    rig_.cookies->add({"session", "authentication.palvo.example"});
    rig_.cookies->add({"other", "www.example.org"});
    // The cookies go first, while everything else of the signed-in state is still there.
    bool cookiesFirst = false;
    // Runs at each deletion, so it records whether the rest of the signed-in state was still there
    // at that moment.
    rig_.cookies->whenDeleted = [&] {
        cookiesFirst = user::VTRUser::initFromUserDefaults(rig_.defaults) && rig_.api->vantorUser() &&
                       !rig_.telemetry->userId().empty() && rig_.agent.keychain.isAuthDataAvailable();
    };

    rig_.api->signOut();
    // Cleared so that later deletions in this test cannot change cookiesFirst.
    rig_.cookies->whenDeleted = nullptr;
    EXPECT_TRUE(cookiesFirst);
    EXPECT_EQ(rig_.cookies->cookies().size(), 1u);
    EXPECT_TRUE(rig_.telemetry->userId().empty());
    EXPECT_TRUE(rig_.telemetry->organizerKey().empty());
    EXPECT_FALSE(user::VTRUser::initFromUserDefaults(rig_.defaults));
    EXPECT_FALSE(rig_.api->vantorUser());
    EXPECT_FALSE(rig_.agent.keychain.isAuthDataAvailable());
    EXPECT_TRUE(rig_.waitForRequest(kRevokeLine));

    // The agent starts over without state: the next sign-in needs the user again.
    rig_.api->asyncSignIn();
    // A second address shows the agent needed the user again after the sign-out.
    ASSERT_TRUE(rig_.runUntil([&] { return rig_.oauth->addresses.size() == 2; }));
    rig_.cookies->add({"session", "login.vantor.example"});
    rig_.api->httpAgent()->grantAcquisitionFailure();
    // The failed sign-in signs out again and deletes the newly added session cookie, leaving only
    // the unrelated one.
    ASSERT_TRUE(rig_.runUntil([&] { return rig_.cookies->cookies().size() == 1; }));
}

TEST_F(VTRAPITest, TheFirstSignInAfterTheCookiesWentAsksForTheAccount) {
    // Sign-in addresses already have a query, so the parameter is expected last, joined with '&'.
    const std::string parameter = std::string("&") + VTRAPI::kAskForAccountParameter;
    const auto asksForAccount = [&](const std::string& address) {
        return address.size() >= parameter.size() &&
               address.compare(address.size() - parameter.size(), parameter.size(), parameter) == 0;
    };
    // A request that may sign in, sent without the sign-in sequence; the address of the sign-in it needs.
    const auto signInOfARequest = [&]() -> std::string {
        const size_t before = rig_.oauth->addresses.size();
        if (!rig_.api->httpAgent()->requestAuthorizedResource(rig_.agent.address(VTRAPI::kProfilePath),
                                                              agent::AuthorizedHttpAgentAdapter::kGet,
                                                              nullptr, true, {}) ||
            !rig_.runUntil([&] { return rig_.oauth->addresses.size() > before; })) {
            return "(no sign-in)";
        }
        rig_.api->httpAgent()->grantAcquisitionFailure();
        return rig_.oauth->addresses.back();
    };
    ASSERT_TRUE(rig_.signIn());
    ASSERT_EQ(rig_.oauth->addresses.size(), 1u);
    // The rig's signIn went through asyncSignIn, whose cookie removal set the flag.
    EXPECT_TRUE(asksForAccount(rig_.oauth->addresses[0])) << rig_.oauth->addresses[0];
    size_t asked = 0;
    for (const auto& request : rig_.requestLog()) {
        // rfind with position 0 tests for a prefix. Exactly one authorize request reached the
        // service with the parameter.
        asked += request.path.rfind("/oauth/v1.1/authorize?", 0) == 0 && asksForAccount(request.path);
    }
    EXPECT_EQ(asked, 1u);

    // A sign-in that no removal of the cookies came before: the browser's session may serve it.
    rig_.api->httpAgent()->resetWithData(nullptr);
    const std::string unasked = signInOfARequest();
    EXPECT_NE(unasked, "(no sign-in)");
    EXPECT_FALSE(asksForAccount(unasked)) << unasked;

    // Signed out, the next sign-in asks again, started by the user or not.
    rig_.api->signOut();
    const std::string afterSignOut = signInOfARequest();
    EXPECT_TRUE(asksForAccount(afterSignOut)) << afterSignOut;
}

TEST_F(VTRAPITest, SignOutWithoutATokenStillEndsTheSignedInState) {
    storedUser().writeToUserDefaults(rig_.defaults);
    // Sets a user without signing in, so the adapter has no token.
    rig_.api->setVantorUser(storedUser());
    ::testing::internal::CaptureStderr();
    rig_.api->signOut();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(user::VTRUser::initFromUserDefaults(rig_.defaults));
    EXPECT_FALSE(rig_.api->vantorUser());
    // No revoke is sent, but the error is written to stderr and the user is still removed.
    EXPECT_EQ(RestRig::countOf(rig_.requestLines(), kRevokeLine), 0u);
    EXPECT_NE(errors.find("ERROR: No token present to revoke."), std::string::npos) << errors;
}

// A client whose library never started: the agent cannot be built and every request is refused.
class VTRAPIWithoutLibraryTest : public ::testing::Test {
protected:
    // makeApi only makes the client. initializeWithController never runs, so settingUp_ is false
    // and requests are refused at once.
    void SetUp() override { rig_.makeApi(); }

    RestRig rig_;
};

TEST_F(VTRAPIWithoutLibraryTest, ARefusedSignInRequestSignsOutAndTellsTheObserver) {
    storedUser().writeToUserDefaults(rig_.defaults);
    rig_.api->asyncSignIn();
    // Checked without running the loop, because sendSignInRequest reports a refused request before
    // asyncSignIn returns.
    ASSERT_EQ(rig_.observer->outcomes.size(), 1u);
    const testing::SignInOutcome& outcome = rig_.observer->outcomes[0];
    EXPECT_FALSE(outcome.user);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, api::VTRErrors::kGeneralError);
    // VTRErrors turns the not-sent answer's code 0 and kNotSentReason into this description.
    EXPECT_EQ(outcome.error->description, "Error code: 0. The request could not be sent.");
    // Not silent, because the profile step allows an interactive sign-in.
    EXPECT_FALSE(outcome.silent);
    EXPECT_FALSE(user::VTRUser::initFromUserDefaults(rig_.defaults));
}

TEST_F(VTRAPIWithoutLibraryTest, ProfileAnswersThatMakeNoSettingsRequest) {
    api::VTRApiResponse profile;
    profile.returnCode = 200;
    profile.setResponseFromData(R"({"email": "ada@example.org", "key": "3"})");
    api::VTRApiResponse notAnObject;
    notAnObject.returnCode = 200;
    notAnObject.setResponseFromData("[1, 2]");
    const struct {
        const char* name;
        bool observer;
        const api::VTRApiResponse* response;
        size_t outcomes;  // of the observer given
    } cases[] = {
        {"no observer", false, &profile, 0},
        {"no JSON object", true, &notAnObject, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto observer = std::make_shared<testing::RecordingApiObserver>();
        // In the no-observer case the callback returns before reading the answer, so the observer
        // made here hears nothing.
        rig_.api->setObserver(c.observer ? observer : nullptr);
        AppLog::Capture capture;
        rig_.api->asyncSignInCallback(*c.response);
        EXPECT_FALSE(rig_.api->vantorUser());
        // Neither case sends the settings request.
        EXPECT_FALSE(capture.contains("Sending data"));
        ASSERT_EQ(observer->outcomes.size(), c.outcomes);
        if (c.outcomes == 1) {
            // A successful answer that is no JSON object fails the sign-in with the general error.
            ASSERT_TRUE(observer->outcomes[0].error);
            EXPECT_EQ(observer->outcomes[0].error->code, api::VTRErrors::kGeneralError);
        }
    }
}

TEST_F(VTRAPIWithoutLibraryTest, ChangesWithoutAMeetingIdSendNothing) {
    const auto event = std::make_shared<outlook::VTROutlookEvent>();
    const struct {
        const char* name;
        std::function<void()> send;
        const char* line;
    } cases[] = {
        {"update, empty", [&] { rig_.api->updateProMeeting(event, ""); },
         "Meeting update without a meeting id"},
        {"update, not digits", [&] { rig_.api->updateProMeeting(event, "12a"); },
         "Meeting update without a meeting id"},
        {"update, no event", [&] { rig_.api->updateProMeeting(nullptr, "123"); },
         "Meeting update without an event"},
        {"deletion, a path", [&] { rig_.api->deleteProMeeting("../123"); },
         "Meeting deletion without a meeting id"},
        {"deletion, refused", [&] { rig_.api->deleteProMeeting("123"); },
         "Meeting deletion of 123 could not be sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppLog::Capture capture;
        c.send();
        EXPECT_TRUE(capture.contains(c.line));
    }
}

TEST_F(VTRAPIWithoutLibraryTest, SessionCookiesOfTheSignInDomainsGo) {
    const std::vector<HttpCookie> cookies = {
        {"a", "login.authentication.palvo.example"},
        {"b", "www.vantor.com"},
        {"c", "Vantor.com"},
        {"d", "example.org"},
        {"e", "AUTHENTICATION.example"},
        {"f", "vantor-authentication.example"},
    };
    for (const HttpCookie& cookie : cookies) {
        rig_.cookies->add(cookie);
    }
    AppLog::Capture capture;
    rig_.api->removeSessionCookies();
    std::vector<std::string> left;
    for (const HttpCookie& cookie : rig_.cookies->cookies()) {
        left.push_back(cookie.name);
    }
    // "c" and "e" stay because matching is case-sensitive. "f" holds both parts and goes once. The
    // store keeps its order.
    EXPECT_EQ(left, (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "Deleted session cookie a for login.authentication.palvo.example",
                                   "Deleted session cookie b for www.vantor.com",
                                   "Deleted session cookie f for vantor-authentication.example",
                               }));
}

TEST_F(VTRAPIWithoutLibraryTest, OnlyTheFirstSignInAddressAfterTheCookiesWentAsksForTheAccount) {
    const struct {
        const char* address;
        const char* handedOn;
    } cases[] = {
        {"https://api.test/oauth?a=1", "https://api.test/oauth?a=1&prompt=login"},
        {"https://api.test/oauth", "https://api.test/oauth?prompt=login"},
        {"https://api.test/oauth?a=1#part", "https://api.test/oauth?a=1&prompt=login#part"},
        {"https://api.test/oauth#p?q", "https://api.test/oauth?prompt=login#p?q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Before any removal the address is handed on unchanged. After one removal, only the next
        // call adds the parameter.
        EXPECT_EQ(rig_.api->signInAddress(c.address), c.address);
        rig_.api->removeSessionCookies();
        EXPECT_EQ(rig_.api->signInAddress(c.address), c.handedOn);
        EXPECT_EQ(rig_.api->signInAddress(c.address), c.address);
    }
}

TEST(VTRAPIProfileTest, UserFromProfile) {
    // A number where text was expected ("lastName") and a missing member ("accountKey") both
    // become none, and "extra" is ignored.
    const user::VTRUser user = VTRAPI::userFromProfile(nlohmann::json::parse(
        R"({"email": "ada@example.org", "firstName": "Ada", "lastName": 7, "key": "300", "extra": 1})"));
    EXPECT_EQ(user.email(), "ada@example.org");
    EXPECT_EQ(user.firstName(), "Ada");
    EXPECT_EQ(user.lastName(), std::nullopt);
    EXPECT_EQ(user.organizerKey(), "300");
    EXPECT_EQ(user.accountKey(), std::nullopt);
}

}  // namespace
}  // namespace app::rest
