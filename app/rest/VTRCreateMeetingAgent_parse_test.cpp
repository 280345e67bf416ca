/*
 * Tests parseMeeting, parseDateString and meetingIdOf without any network. A full merged answer is
 * checked field by field, variants are built from it by JSON merge patch, and then non-object
 * inputs, service time strings and identifier values are covered. Table-driven cases use
 * SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include "app/rest/MeetingId.h"
#include "app/rest/VTRCreateMeetingAgent.h"

namespace app::rest {
namespace {

using meeting::VTRMeeting;
using nlohmann::json;

// The web host given to parseMeeting; the join-link expectation is built from it.
constexpr char kParseWebHost[] = "www.palvo.example";

// A create answer with the settings merged in, as the service and the stand-in write it.
json createdAnswer() {
    // The three numbers cover a US toll number that is not preferred, a US toll-free number that
    // matches the toll-free preference, and a DE toll number that matches the toll preference.
    return json::parse(R"({
        "meetingId": "123456789", "subject": "Weekly", "meetingType": "scheduled",
        "scheduledStartTime": "2019-03-05T14:00:00.000Z", "scheduledEndTime": "2019-03-05T15:00:00.000Z",
        "audio": {"audioType": "voipAndPstn", "accessCode": "111222333",
                  "phoneNumbers": [
                      {"country": "US", "displayNumber": "+1 555 0100", "tollFree": false},
                      {"country": "US", "displayNumber": "+1 800 0199", "tollFree": true},
                      {"country": "DE", "displayNumber": "+49 30 1234", "tollFree": false}]},
        "preferredTollFreeCountry": "US", "preferredTollCountry": "DE", "nativeEndpointDisabled": true})");
}

TEST(VTRCreateMeetingAgentParseTest, MeetingFromAnswer) {
    const VTRMeeting meeting = VTRCreateMeetingAgent::parseMeeting(createdAnswer(), kParseWebHost);
    // The answer's "meetingType" of "scheduled" does not affect this.
    EXPECT_EQ(VTRMeeting::kMeetingTypeWebHost, meeting.meetingType());
    EXPECT_EQ("123456789", meeting.meetingId());
    EXPECT_EQ("Weekly", meeting.subject());
    // The expected dates parse the form without ".000", so parsing differs from the formatter only
    // in the stripped milliseconds.
    EXPECT_EQ(user::VTRDateFormatter::dateFromString(std::string("2019-03-05T14:00:00Z")),
              meeting.startTime());
    EXPECT_EQ(user::VTRDateFormatter::dateFromString(std::string("2019-03-05T15:00:00Z")), meeting.endTime());
    EXPECT_EQ("111222333", meeting.accessCode());
    EXPECT_EQ(VTRMeeting::kAudioTypeVoipAndPstn, meeting.audioType());
    EXPECT_TRUE(meeting.nativeEndpointDisabled());
    // The audio object has no "privateMessage", so there is none.
    EXPECT_EQ(std::nullopt, meeting.privateMessage());
    EXPECT_EQ("https://www.palvo.example/join/123456789", meeting.getJoinLink());
    // In the answer's order; toll-free numbers follow the toll-free preference, the others the toll one.
    const struct {
        const char* country;
        const char* number;
        bool tollFree;
        bool preferred;
    } numbers[] = {
        {"US", "+1 555 0100", false, false},
        {"US", "+1 800 0199", true, true},
        {"DE", "+49 30 1234", false, true},
    };
    // ASSERT stops the test before the loop could index past a shorter list.
    ASSERT_EQ(std::size(numbers), meeting.phoneNumbers().size());
    for (size_t at = 0; at < std::size(numbers); ++at) {
        SCOPED_TRACE(at);
        const meeting::VTRPhoneNumber& parsed = meeting.phoneNumbers()[at];
        EXPECT_EQ(numbers[at].country, parsed.countryCode());
        EXPECT_EQ(numbers[at].number, parsed.number());
        EXPECT_EQ(numbers[at].tollFree, parsed.tollFree());
        EXPECT_EQ(numbers[at].preferred, parsed.preferred());
    }
}

// A merge patch removes a key given as null and merges an object into the existing one, so the
// "audio" patches keep the answer's numbers and access code.
TEST(VTRCreateMeetingAgentParseTest, ChangedAnswers) {
    const struct {
        const char* name;
        const char* patch;  // merged into createdAnswer()
        void (*check)(const VTRMeeting& meeting);
    } cases[] = {
        {"VOIP in capitals", R"({"audio": {"audioType": "VOIP"}})",
         [](const VTRMeeting& m) { EXPECT_EQ(VTRMeeting::kAudioTypeVoip, m.audioType()); }},
        {"private with its message", R"({"audio": {"audioType": "Private", "privateMessage": "Call me"}})",
         [](const VTRMeeting& m) {
             EXPECT_EQ(VTRMeeting::kAudioTypePrivate, m.audioType());
             EXPECT_EQ("Call me", m.privateMessage());
         }},
        {"pstn", R"({"audio": {"audioType": "pstn"}})",
         [](const VTRMeeting& m) { EXPECT_EQ(VTRMeeting::kAudioTypePstn, m.audioType()); }},
        {"unknown audio type", R"({"audio": {"audioType": "video"}})",
         [](const VTRMeeting& m) { EXPECT_EQ(VTRMeeting::kAudioTypeNone, m.audioType()); }},
        {"no audio type", R"({"audio": {"audioType": null}})",
         [](const VTRMeeting& m) { EXPECT_EQ(VTRMeeting::kAudioTypeNone, m.audioType()); }},
        {"other milliseconds", R"({"scheduledStartTime": "2019-03-05T14:00:00.123Z"})",
         [](const VTRMeeting& m) {
             // ".123" is not stripped, so the formatter rejects the start time while the end time
             // still parses.
             EXPECT_EQ(std::nullopt, m.startTime());
             EXPECT_TRUE(m.endTime());
         }},
        {"no preferences", R"({"preferredTollFreeCountry": null, "preferredTollCountry": null})",
         [](const VTRMeeting& m) {
             for (const auto& number : m.phoneNumbers()) {
                 EXPECT_FALSE(number.preferred()) << *number.number();
             }
         }},
        {"preference in lower case", R"({"preferredTollFreeCountry": "us"})",
         [](const VTRMeeting& m) { EXPECT_FALSE(m.phoneNumbers()[1].preferred()); }},
        {"toll-free US number, toll preference US", R"({"preferredTollFreeCountry": "DE",
                                                        "preferredTollCountry": "US"})",
         [](const VTRMeeting& m) {
             // With the preferences swapped, the US toll number now matches and the US toll-free
             // number no longer does.
             EXPECT_TRUE(m.phoneNumbers()[0].preferred());
             EXPECT_FALSE(m.phoneNumbers()[1].preferred());
         }},
        {"flag missing", R"({"nativeEndpointDisabled": null})",
         [](const VTRMeeting& m) { EXPECT_FALSE(m.nativeEndpointDisabled()); }},
        {"identifier as a number", R"({"meetingId": 987654321})",
         [](const VTRMeeting& m) { EXPECT_EQ("987654321", m.meetingId()); }},
        {"identifier not digits", R"({"meetingId": "12/../34"})",
         [](const VTRMeeting& m) {
             // An identifier with non-digits gives none, and with no identifier the join link is
             // empty.
             EXPECT_EQ(std::nullopt, m.meetingId());
             EXPECT_EQ("", m.getJoinLink());
         }},
        // What the stand-in's wrong-types failure makes of an answer: nothing of the wrong type is taken.
        {"wrong types", R"({"meetingId": 12345, "subject": 12345, "scheduledStartTime": 12345,
                            "scheduledEndTime": 12345, "audio": [{"audioType": "voip", "accessCode": "1"}],
                            "nativeEndpointDisabled": "yes"})",
         [](const VTRMeeting& m) {
             // Only the numeric identifier is taken. An "audio" array is not an object, so access
             // code, type and numbers are absent, and the string "yes" is not a boolean flag.
             EXPECT_EQ("12345", m.meetingId());
             EXPECT_EQ(std::nullopt, m.subject());
             EXPECT_EQ(std::nullopt, m.startTime());
             EXPECT_EQ(std::nullopt, m.endTime());
             EXPECT_EQ(std::nullopt, m.accessCode());
             EXPECT_EQ(VTRMeeting::kAudioTypeNone, m.audioType());
             EXPECT_FALSE(m.nativeEndpointDisabled());
             EXPECT_TRUE(m.phoneNumbers().empty());
         }},
        {"no audio", R"({"audio": null})",
         [](const VTRMeeting& m) {
             EXPECT_EQ(VTRMeeting::kAudioTypeNone, m.audioType());
             EXPECT_TRUE(m.phoneNumbers().empty());
         }},
        {"number entries of other kinds", R"({"audio": {"phoneNumbers": [7, "x", {"country": 1}]}})",
         [](const VTRMeeting& m) {
             // Only the object entry yields a number; its numeric country counts as missing, and
             // with no display number the number string is empty.
             ASSERT_EQ(1u, m.phoneNumbers().size());
             EXPECT_EQ(std::nullopt, m.phoneNumbers()[0].countryCode());
             EXPECT_EQ("", m.phoneNumbers()[0].getNumberString());
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        json answer = createdAnswer();
        // Patching a fresh copy for each case keeps the cases independent of one another.
        answer.merge_patch(json::parse(testCase.patch));
        testCase.check(VTRCreateMeetingAgent::parseMeeting(answer, kParseWebHost));
    }
}

TEST(VTRCreateMeetingAgentParseTest, AnythingButAnObjectGivesAnEmptyMeeting) {
    for (const char* text : {"null", "[]", "\"meetingId\"", "42"}) {
        SCOPED_TRACE(text);
        // Every lookup on a non-object finds nothing, yet the meeting type is still set.
        const VTRMeeting meeting = VTRCreateMeetingAgent::parseMeeting(json::parse(text), kParseWebHost);
        EXPECT_EQ(VTRMeeting::kMeetingTypeWebHost, meeting.meetingType());
        EXPECT_EQ(std::nullopt, meeting.meetingId());
        EXPECT_TRUE(meeting.phoneNumbers().empty());
    }
}

TEST(VTRCreateMeetingAgentParseTest, ServiceTimes) {
    const std::optional<user::Date> date =
        user::VTRDateFormatter::dateFromString(std::string("2019-03-05T14:07:09Z"));
    ASSERT_TRUE(date);
    // Only ".000" is stripped. "09.0000Z" becomes "090Z", and the "+01:00" form still fails after
    // stripping. An empty string gives none, and so does a missing one.
    const struct {
        std::optional<std::string> text;
        std::optional<user::Date> date;
    } cases[] = {
        {"2019-03-05T14:07:09.000Z", date},
        {"2019-03-05T14:07:09Z", date},
        {"2019-03-05T14:07:09.123Z", std::nullopt},
        {"2019-03-05T14:07:09.0000Z", std::nullopt},
        {"2019-03-05T14:07:09.000+01:00", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.value_or("(none)"));
        EXPECT_EQ(testCase.date, VTRCreateMeetingAgent::parseDateString(testCase.text));
    }
}

// meetingIdOf accepts a digit string or a non-negative integer; negative, fractional, empty,
// lettered or space-led strings, null, booleans and arrays give none.
TEST(VTRCreateMeetingAgentParseTest, MeetingIdentifiers) {
    const struct {
        const char* value;
        std::optional<std::string> meetingId;
    } cases[] = {
        {R"("123456789")", "123456789"},
        {"123456789", "123456789"},
        {"0", "0"},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {R"("")", std::nullopt},
        {R"("12a")", std::nullopt},
        {R"(" 12")", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        // Parsing each text yields a JSON value of its own type, so strings and numbers are tested
        // separately.
        EXPECT_EQ(testCase.meetingId, meetingIdOf(json::parse(testCase.value)));
    }
}

}  // namespace
}  // namespace app::rest
