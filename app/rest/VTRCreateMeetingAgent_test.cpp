/*
 * Drives the create-meeting agent end to end against the rig's meeting service and checks how each
 * create ends. The fixture records every handler call in order, and create() empties the keychain
 * credentials before starting, so the completion can report whether the sign-in state was written
 * back before it ran. The service tests sign in first, then script the service's answers through
 * template changes and canned failure presets. The refused tests build an api whose library never
 * started, so every request is refused. Each test checks the endings against log lines and the
 * service's request log.
 */
#include "app/rest/VTRCreateMeetingAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/rest/testing/RestRig.h"

namespace app::rest {
namespace {

using core::AppLog;
using meeting::VTRMeeting;
using testing::RestRig;

// These are request lines as requestLines() reports them: method, a space, and the path without
// its query. countOf and std::find match them by exact string equality.
constexpr char kPostLine[] = "POST /PLV/rest/v2/meetings";
constexpr char kSettingsGetLine[] = "GET /PLV/rest/v2/settings";
constexpr char kReportLine[] = "POST /report/v1";

// Builds a one-hour event on a fixed future day. Tests compare the meeting's start and end against
// these same strings parsed again, so both places must change together.
outlook::VTROutlookEventPtr eventWithSubject(const std::string& subject) {
    const auto event = std::make_shared<outlook::VTROutlookEvent>();
    event->setSubject(subject);
    event->setStartDateTime(user::VTRDateFormatter::dateFromString(std::string("2031-03-05T14:00:00Z")));
    event->setEndDateTime(user::VTRDateFormatter::dateFromString(std::string("2031-03-05T15:00:00Z")));
    return event;
}

// A create agent with recording handlers: every ending in order ("complete", "success", "fail"), whether
// the authorisation state was in the keychain when the completion ran, the meetings and the errors.
class CreateMeetingAgentTest : public ::testing::Test {
protected:
    void makeAgent() {
        agent_ = rig_.api->getCreateMeetingAgent();
        // "complete" is pushed before the keychain is read, so savedAtCompletion_ grows only at
        // completions, one entry per completion. Success and fail never touch it.
        agent_->setOnComplete([this] {
            endings_.push_back("complete");
            savedAtCompletion_.push_back(rig_.agent.keychain.isAuthDataAvailable());
        });
        agent_->setOnSuccess([this](VTRMeeting meeting) {
            endings_.push_back("success");
            meetings_.push_back(std::move(meeting));
        });
        agent_->setOnFail([this](const api::VTRError& error) {
            endings_.push_back("fail");
            errors_.push_back(error);
        });
    }
    // Called before each create, because the handlers keep appending across cases and the
    // assertions must see only this case's endings.
    void clearEndings() {
        endings_.clear();
        savedAtCompletion_.clear();
        meetings_.clear();
        errors_.clear();
    }
    // Whether the agent reached its success or failure.
    bool ended() const {
        // A completion alone does not count. The first entry other than "complete" (success, fail,
        // or a test's "abandoned") ends the wait, so runUntil stops only once the outcome itself
        // was delivered.
        return std::find_if(endings_.begin(), endings_.end(),
                            [](const std::string& e) { return e != "complete"; }) != endings_.end();
    }
    // Starts a create for event and waits for its ending; the keychain is emptied first, so that the
    // completion shows whether the state was saved before it.
    bool create(const outlook::VTROutlookEventPtr& event) {
        clearEndings();
        // Deleting the credentials key first means a true in savedAtCompletion_ shows that the
        // agent stored the state again before its completion handler ran. It is not a leftover
        // from the sign-in.
        rig_.agent.keychain.deleteKey(keychain::VTRKeychainKeyCredentials);
        agent_->startCreateMeetingCall(event);
        // Returns false when the rig's patience runs out before an ending; the tests assert on
        // this.
        return rig_.runUntil([&] { return ended(); });
    }
    void setTemplate(const std::string& changes) {
        // Posts changes to the service's template control route. Later answers follow the
        // template, which persists between requests within a test.
        ASSERT_TRUE(rig_.agent.service().control("POST", "/_standin/template", changes));
    }

    RestRig rig_;
    VTRCreateMeetingAgentPtr agent_;
    std::vector<std::string> endings_;
    std::vector<bool> savedAtCompletion_;
    std::vector<VTRMeeting> meetings_;
    std::vector<api::VTRError> errors_;
};

// Signed in through the stand-in before each test.
class CreateMeetingAgentServiceTest : public CreateMeetingAgentTest {
protected:
    // Asserts that sign-in produced exactly one outcome with a user. Each test therefore starts
    // from a signed-in api, with the sign-in's settings GET already in the request log; later
    // counts rely on that single earlier request.
    void SetUp() override {
        ASSERT_TRUE(rig_.start());
        ASSERT_TRUE(rig_.signIn());
        ASSERT_EQ(rig_.observer->outcomes.size(), 1u);
        ASSERT_TRUE(rig_.observer->outcomes[0].user);
        makeAgent();
    }
};

// A full successful create: completion, then success, the state saved before completion, and a
// web-host meeting whose subject and times come from the event.
TEST_F(CreateMeetingAgentServiceTest, CreatesTheMeetingWithTheAccountsPreferredNumbers) {
    ASSERT_TRUE(create(eventWithSubject("Planning")));
    EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "success"}));
    EXPECT_EQ(savedAtCompletion_, std::vector<bool>{true});
    ASSERT_EQ(meetings_.size(), 1u);
    VTRMeeting& meeting = meetings_[0];
    EXPECT_EQ(meeting.meetingType(), VTRMeeting::kMeetingTypeWebHost);
    ASSERT_TRUE(meeting.meetingId());
    EXPECT_EQ(meeting.getJoinLink(), "https://www.palvo.example/join/" + *meeting.meetingId());
    EXPECT_EQ(meeting.subject(), "Planning");
    EXPECT_EQ(meeting.startTime(),
              user::VTRDateFormatter::dateFromString(std::string("2031-03-05T14:00:00Z")));
    EXPECT_EQ(meeting.endTime(), user::VTRDateFormatter::dateFromString(std::string("2031-03-05T15:00:00Z")));
    EXPECT_EQ(meeting.audioType(), VTRMeeting::kAudioTypeVoipAndPstn);
    EXPECT_FALSE(meeting.accessCode().value_or("").empty());
    EXPECT_FALSE(meeting.nativeEndpointDisabled());
    // The stand-in's account prefers US for both kinds: the two US numbers, not the German one.
    std::vector<std::string> preferred;
    // Collects only the numbers flagged preferred, in the meeting's order; the expected pair lists
    // the local number before the toll-free one.
    for (const auto& number : meeting.phoneNumbers()) {
        if (number.preferred()) {
            preferred.push_back(number.getNumberString());
        }
    }
    EXPECT_EQ(preferred, (std::vector<std::string>{"United States: +1 (555) 010-0100",
                                                   "United States (Toll-free): +1 (800) 555-0199"}));
    EXPECT_NE(meeting.getInvitationText().find(meeting.getJoinLink()), std::string::npos);

    // The telemetry report travels on the library's threads, so the test waits for it rather than
    // reading the log at once. Exactly one report is expected for one create.
    EXPECT_TRUE(rig_.waitForRequest(kReportLine, 1));
    const std::vector<std::string> lines = rig_.requestLines();
    EXPECT_EQ(RestRig::countOf(lines, kReportLine), 1u);
    // Searching from the create POST onwards proves that a settings GET came after the answer, not
    // just the sign-in's earlier one.
    const auto post = std::find(lines.begin(), lines.end(), kPostLine);
    ASSERT_NE(post, lines.end());
    EXPECT_NE(std::find(post, lines.end(), kSettingsGetLine), lines.end());
}

TEST_F(CreateMeetingAgentServiceTest, SettingsDecideThePreferredNumbersAndTheBrowserFlag) {
    // A create answer that says YES and prefers Germany for toll numbers itself: the settings override both.
    api::VTRApiResponse created;
    // This answer is handed straight to createMeetingCallback, skipping the POST, so in each case
    // only the settings request reaches the service.
    created.returnCode = 200;
    created.setResponseFromData(R"({"meetingId": "123456789", "nativeEndpointDisabled": true,
        "preferredTollCountry": "DE",
        "audio": {"audioType": "pstn", "phoneNumbers": [
            {"country": "US", "displayNumber": "+1 555 0100", "tollFree": false},
            {"country": "US", "displayNumber": "+1 800 0199", "tollFree": true},
            {"country": "DE", "displayNumber": "+49 30 1234", "tollFree": false}]}})");
    // The expected preferred flags are per number, in the answer's order. For example, the third
    // case prefers US toll-free and DE toll, which marks the second and third numbers. With no
    // preferences, nothing is preferred even though the answer names DE, and lower-case codes
    // match nothing either.
    const struct {
        const char* name;
        const char* settings;  // the stand-in's template
        bool nativeEndpointDisabled;
        std::vector<bool> preferred;  // of the three numbers, in the answer's order
    } cases[] = {
        {"no audio preferences",
         R"({"omit": ["preferredTollFreeCountry", "preferredTollCountry"]})",
         false,
         {false, false, false}},
        {"no browser flag", R"({"omit": ["nativeEndpointDisabled"]})", false, {true, true, false}},
        {"browser flag set, toll-free in the US, toll in Germany",
         R"({"nativeEndpointDisabled": true, "preferredTollCountry": "DE"})",
         true,
         {false, true, true}},
        {"lower-case preferences",
         R"({"preferredTollFreeCountry": "us", "preferredTollCountry": "us"})",
         false,
         {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two template writes per case. The baseline (flag false, both preferences US, nothing
        // omitted) undoes the previous case's changes, because the template persists.
        setTemplate(R"({"omit": [], "nativeEndpointDisabled": false, "preferredTollFreeCountry": "US",
                        "preferredTollCountry": "US"})");
        setTemplate(c.settings);
        clearEndings();
        // Acts as if the create answer had arrived; the agent then asks for settings and ends from
        // their answer.
        agent_->createMeetingCallback(created);
        ASSERT_TRUE(rig_.runUntil([&] { return ended(); }));
        ASSERT_EQ(meetings_.size(), 1u);
        EXPECT_EQ(meetings_[0].nativeEndpointDisabled(), c.nativeEndpointDisabled);
        std::vector<bool> preferred;
        for (const auto& number : meetings_[0].phoneNumbers()) {
            preferred.push_back(number.preferred());
        }
        EXPECT_EQ(preferred, c.preferred);
    }
}

TEST_F(CreateMeetingAgentServiceTest, CannedAnswersEndInOneOutcome) {
    // Each case arms one canned failure for the next request to one route. Failures on the create
    // POST end before any settings request is made. Failures on the settings GET come after a
    // successful create, so settingsSent is true there, and wrong types end in success on either
    // route.
    const struct {
        const char* name;
        const char* method;
        const char* path;
        const char* preset;
        const char* ending;
        const char* line;  // a log line the ending shows; empty for none
        bool settingsSent;
    } cases[] = {
        {"create: empty 200", "POST", "/PLV/rest/v2/meetings", "empty-200", "fail",
         "API response string is empty", false},
        {"create: malformed JSON", "POST", "/PLV/rest/v2/meetings", "malformed-json", "fail",
         "API response string is empty", false},
        {"create: not an object", "POST", "/PLV/rest/v2/meetings", "not-an-object", "fail",
         "API response string is empty", false},
        {"create: server error", "POST", "/PLV/rest/v2/meetings", "server-error", "fail",
         "API call failed (error 500)", false},
        {"create: dropped", "POST", "/PLV/rest/v2/meetings", "drop", "fail", "API call failed (error 2",
         false},
        // The identifier stays usable as a whole number; what has the wrong type is left out.
        {"create: wrong types", "POST", "/PLV/rest/v2/meetings", "wrong-types", "success", "", true},
        {"settings: errors in a 200", "GET", "/PLV/rest/v2/settings", "errors-200", "fail",
         "API call failed (error 200)", true},
        {"settings: access denied", "GET", "/PLV/rest/v2/settings", "access-denied", "fail",
         "API call failed (error 403)", true},
        {"settings: malformed JSON", "GET", "/PLV/rest/v2/settings", "malformed-json", "fail",
         "API call failed (error 200): (null)", true},
        {"settings: not an object", "GET", "/PLV/rest/v2/settings", "not-an-object", "fail",
         "API call failed (error 200): (null)", true},
        {"settings: dropped", "GET", "/PLV/rest/v2/settings", "drop", "fail", "API call failed (error 2",
         true},
        {"settings: wrong types", "GET", "/PLV/rest/v2/settings", "wrong-types", "success", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.fail(c.method, c.path, c.preset);
        // Counted before the create, so the final comparison sees only settings requests this case
        // caused, not the sign-in's or earlier cases'.
        const size_t settingsBefore = RestRig::countOf(rig_.requestLines(), kSettingsGetLine);
        AppLog::Capture capture;
        ASSERT_TRUE(create(eventWithSubject(c.name)));
        EXPECT_EQ(endings_, (std::vector<std::string>{"complete", c.ending}));
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(RestRig::countOf(rig_.requestLines(), kSettingsGetLine) > settingsBefore, c.settingsSent);
        // Only access-denied maps to its own error code; every other failing case in the table
        // surfaces as the general error.
        if (!errors_.empty()) {
            EXPECT_EQ(errors_[0].code, c.preset == std::string("access-denied")
                                           ? api::VTRErrors::kAccessDenied
                                           : api::VTRErrors::kGeneralError);
        }
        // Any success must still deliver a meeting that carries an id.
        if (!meetings_.empty()) {
            EXPECT_TRUE(meetings_[0].meetingId());
        }
    }
}

TEST_F(CreateMeetingAgentServiceTest, AnAnswerWithoutAMeetingIdFails) {
    // With the id left out of the create answer, the agent fails without asking for settings, yet
    // the completion still sees the state saved.
    setTemplate(R"({"omit": ["meetingId"]})");
    AppLog::Capture capture;
    ASSERT_TRUE(create(eventWithSubject("No id")));
    EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "fail"}));
    EXPECT_EQ(savedAtCompletion_, std::vector<bool>{true});
    EXPECT_TRUE(capture.contains("API response has no meeting id"));
    EXPECT_EQ(RestRig::countOf(rig_.requestLines(), kSettingsGetLine), 1u);  // the sign-in's only
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].code, api::VTRErrors::kGeneralError);
}

// An update of another meeting, answered while this create's answer is held, must neither end this
// create nor be taken as its answer.
TEST_F(CreateMeetingAgentServiceTest, AnUpdateAnsweredWhileTheCreateWaitsKeepsToItsOwnRoute) {
    ASSERT_TRUE(create(eventWithSubject("First")));
    ASSERT_EQ(meetings_.size(), 1u);
    const std::string first = meetings_[0].meetingId().value_or("");
    ASSERT_FALSE(first.empty());

    // The stand-in holds the second create's answer while the observer's update of the first meeting,
    // sent from a thread of its own as the Outlook observer does, is answered.
    ASSERT_TRUE(rig_.agent.service().control(
        "POST", "/_standin/fail",
        R"({"method": "POST", "path": "/PLV/rest/v2/meetings", "preset": "delay", "seconds": 3})"));
    // The create is started without create(), which would block until the ending; the update has
    // to go out while the answer is still held.
    clearEndings();
    agent_->startCreateMeetingCall(eventWithSubject("Second"));
    // The update runs on its own thread, and join waits for the call to return before the loop
    // runs. Its PUT is confirmed later from the service's log.
    std::thread observer([&] { rig_.api->updateProMeeting(eventWithSubject("First, moved"), first); });
    observer.join();
    ASSERT_TRUE(rig_.runUntil([&] { return ended(); }));
    EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "success"}));
    ASSERT_EQ(meetings_.size(), 1u);
    EXPECT_EQ(meetings_[0].subject(), "Second");
    // The delivered meeting is the second create's: its subject and a new id, so the update's
    // answer was not routed to this agent.
    EXPECT_NE(meetings_[0].meetingId(), first);
    // The PUT travels on the library's threads, so the test waits for it.
    EXPECT_TRUE(rig_.waitForRequest("PUT /PLV/rest/v2/meetings/" + first, 1));
}

TEST_F(CreateMeetingAgentServiceTest, ACreateNoLongerWantedEndsAtItsAnswerWithoutTheSettings) {
    size_t asked = 0;
    // The owner declines. asked counts how often the agent checks, and must be exactly one, made
    // when the answer arrives.
    agent_->setStillWanted([&] {
        ++asked;
        return false;
    });
    agent_->setOnAbandoned([this] { endings_.push_back("abandoned"); });
    AppLog::Capture capture;
    ASSERT_TRUE(create(eventWithSubject("Given up")));
    EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "abandoned"}));
    EXPECT_EQ(savedAtCompletion_, std::vector<bool>{true});
    EXPECT_EQ(asked, 1u);
    EXPECT_TRUE(capture.contains("given up by its owner: the meeting stays on the service"));
    const std::vector<std::string> lines = rig_.requestLines();
    EXPECT_EQ(RestRig::countOf(lines, kPostLine), 1u);
    EXPECT_EQ(RestRig::countOf(lines, kSettingsGetLine), 1u);  // the sign-in's only
    // No new sign-in flow was started: the only recorded address is the one from SetUp.
    EXPECT_TRUE(rig_.oauth->addresses.size() == 1u);

    // Wanted again: the next create runs through.
    agent_->setStillWanted([] { return true; });
    ASSERT_TRUE(create(eventWithSubject("Wanted")));
    EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "success"}));
}

TEST_F(CreateMeetingAgentServiceTest, AnAnswerHeldPastTheTimeOutFails) {
    // The delay preset here, given no seconds, holds the create's answer past the agent's
    // time-out; the failure is reported as the general error.
    rig_.fail("POST", "/PLV/rest/v2/meetings", "delay");
    AppLog::Capture capture;
    ASSERT_TRUE(create(eventWithSubject("Held")));
    EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "fail"}));
    EXPECT_TRUE(capture.contains("API call failed (error 2"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].code, api::VTRErrors::kGeneralError);
}

// The library never started: the adapter refuses every request.
class CreateMeetingAgentRefusedTest : public CreateMeetingAgentTest {
protected:
    // No rig_.start(): the library is not running and telemetry stays null, so each request is
    // refused before the call returns.
    void SetUp() override {
        rig_.makeApi();
        makeAgent();
    }
};

// Both entry points fail with no response: starting a create, and handing in a create answer so
// that the settings request is the refused one. The endings are checked without running the loop,
// so they arrive within the call.
TEST_F(CreateMeetingAgentRefusedTest, ARefusedRequestEndsInFailureWithoutResponse) {
    api::VTRApiResponse created;
    created.returnCode = 200;
    created.setResponseFromData(R"({"meetingId": "123456789"})");
    const struct {
        const char* name;
        std::function<void()> start;
    } cases[] = {
        {"create request", [&] { agent_->startCreateMeetingCall(eventWithSubject("Refused")); }},
        {"settings request", [&] { agent_->createMeetingCallback(created); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearEndings();
        AppLog::Capture capture;
        c.start();
        EXPECT_EQ(endings_, (std::vector<std::string>{"complete", "fail"}));
        EXPECT_TRUE(capture.contains("API call failed (error 0): (null)"));
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].code, api::VTRErrors::kNoResponse);
    }
}

TEST_F(CreateMeetingAgentRefusedTest, EndingsWithoutHandlersAreLogged) {
    // A second agent from the same api with no handlers set. It shares the api's telemetry, which
    // is null here because the rig was never started.
    const VTRCreateMeetingAgentPtr bare = rig_.api->getCreateMeetingAgent();
    EXPECT_EQ(bare->telemetry(), rig_.telemetry);
    AppLog::Capture capture;
    // The refused create reaches the fail path, and the direct successCallback reaches the success
    // path; with no handlers, each is only logged.
    bare->startCreateMeetingCall(eventWithSubject("Nobody listens"));
    bare->successCallback(VTRMeeting("www.palvo.example"));
    EXPECT_TRUE(capture.contains("No fail handler set!"));
    EXPECT_TRUE(capture.contains("No success handler set!"));
}

}  // namespace
}  // namespace app::rest
