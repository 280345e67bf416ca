/*
 * Checks VTRMeeting's defaults, its join link and the invitation text it builds. The link needs
 * both meeting type 2 and an identifier, and the invitation is empty whenever the link is.
 * Otherwise the invitation is a header sentence, the link, then a body chosen by the audio type.
 * In the dial-in bodies the numbers split into main lines and "More phone numbers", and building
 * the text sorts the meeting's own number list in place, so a second call gives the same text.
 */
#include "app/meeting/VTRMeeting.h"

#include <gtest/gtest.h>

#include <vector>

namespace app::meeting {
namespace {

// The web host every meeting here is built with; kLink is the join link it gives for identifier
// 123456789.
constexpr char kWebHost[] = "www.palvo.example";
constexpr char kLink[] = "https://www.palvo.example/join/123456789";
// The header's default sentence; disabling the native endpoint swaps exactly this text for
// another.
constexpr char kHeader[] = "Please join my meeting from your computer, tablet or smartphone.";

// preferred defaults to false, so only the cases that pass it mark a number as preferred.
VTRPhoneNumber makeNumber(const char* code, bool tollFree, const char* number, bool preferred = false) {
    VTRPhoneNumber phoneNumber;
    phoneNumber.setCountryCode(std::string(code));
    phoneNumber.setTollFree(tollFree);
    phoneNumber.setNumber(std::string(number));
    phoneNumber.setPreferred(preferred);
    return phoneNumber;
}

// A meeting as the create agent fills it: type 2, identifier 123456789, access code 111 222 333.
VTRMeeting createdMeeting(int64_t audioType, std::vector<VTRPhoneNumber> numbers) {
    VTRMeeting meeting(kWebHost);
    meeting.setMeetingType(VTRMeeting::kMeetingTypeWebHost);
    meeting.setMeetingId(std::string("123456789"));
    meeting.setAccessCode(std::string("111 222 333"));
    meeting.setAudioType(audioType);
    meeting.setPhoneNumbers(std::move(numbers));
    return meeting;
}

// A fresh meeting has type and audio type 0, an empty access code, no optional texts and no
// numbers; without an identifier its link and invitation are both empty.
TEST(VTRMeetingTest, NewRecord) {
    VTRMeeting meeting(kWebHost);
    EXPECT_EQ(0, meeting.meetingType());
    EXPECT_EQ(0, meeting.audioType());
    EXPECT_EQ(std::string(), meeting.accessCode());
    EXPECT_FALSE(meeting.nativeEndpointDisabled());
    EXPECT_FALSE(meeting.meetingId());
    EXPECT_FALSE(meeting.subject());
    EXPECT_FALSE(meeting.privateMessage());
    EXPECT_FALSE(meeting.startTime());
    EXPECT_FALSE(meeting.endTime());
    EXPECT_TRUE(meeting.phoneNumbers().empty());
    EXPECT_EQ("", meeting.getJoinLink());
    EXPECT_EQ("", meeting.getInvitationText());
}

TEST(VTRMeetingTest, JoinLinkNeedsIdentifierAndType) {
    const struct {
        const char* name;
        const char* webHost;
        int64_t meetingType;
        std::optional<std::string> meetingId;
        const char* link;
    } cases[] = {
        {"created", kWebHost, 2, "123456789", kLink},
        {"host with a port", "127.0.0.1:8443", 2, "987654321", "https://127.0.0.1:8443/join/987654321"},
        {"no identifier", kWebHost, 2, std::nullopt, ""},
        {"type 0", kWebHost, 0, "123456789", ""},
        {"neither", kWebHost, 0, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VTRMeeting meeting(c.webHost);
        meeting.setMeetingType(c.meetingType);
        meeting.setMeetingId(c.meetingId);
        // VOIP audio needs no dial-in numbers, so an empty invitation here can only come from the
        // missing link.
        meeting.setAudioType(VTRMeeting::kAudioTypeVoip);
        EXPECT_EQ(c.link, meeting.getJoinLink());
        // An empty link must also empty the whole invitation; non-empty ones are checked by the
        // tests below.
        if (*c.link == '\0') {
            EXPECT_EQ("", meeting.getInvitationText());
        }
    }
}

// The same meeting under audio types 0 to 4. Types 0 and 3 give "You can also dial in" with the
// numbers and access code, and 2 gives "Dial in" with them. Type 1 gives only the VOIP sentence,
// and 4 only the organizer's message.
TEST(VTRMeetingTest, InvitationByAudioType) {
    const std::string header = std::string("\n") + kHeader + "\n" + kLink + "\n\n";
    const std::string dialIn = "United States: +1 555 0100\n\nAccess Code: 111 222 333\n";
    const struct {
        int64_t audioType;
        std::string text;
    } cases[] = {
        {0, header + "You can also dial in using your phone.\n" + dialIn},
        {1,
         header + "Use your microphone and speakers (VOIP) for audio. You'll sound best with a headset.\n"},
        {2, header + "Dial in using your phone.\n" + dialIn},
        {3, header + "You can also dial in using your phone.\n" + dialIn},
        {4, header + "Message from the organizer:\nBring the 100% figures {and} %@ too\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audioType);
        VTRMeeting meeting = createdMeeting(c.audioType, {makeNumber("US", false, "+1 555 0100")});
        // The message holds %, braces and %@, so type 4's expectation shows it is written
        // literally and not used as a format; the other types leave it out.
        meeting.setPrivateMessage(std::string("Bring the 100% figures {and} %@ too"));
        EXPECT_EQ(c.text, meeting.getInvitationText());

        // Only the header sentence changes.
        meeting.setNativeEndpointDisabled(true);
        std::string chrome = c.text;
        // Position 1 skips the leading newline, so only the header sentence is swapped and the
        // link and body stay.
        chrome.replace(1, std::string(kHeader).size(),
                       "Please join my meeting from Google Chrome on your computer.");
        EXPECT_EQ(chrome, meeting.getInvitationText());
    }
}

// Absent values leave their lines in place, written empty. No numbers leaves a blank line before
// the access code, no access code leaves "Access Code: " bare, and no private message leaves an
// empty line under its heading.
TEST(VTRMeetingTest, MissingTextsAreWrittenEmpty) {
    VTRMeeting pstn = createdMeeting(VTRMeeting::kAudioTypePstn, {});
    pstn.setAccessCode(std::nullopt);
    EXPECT_EQ(
        std::string("\n") + kHeader + "\n" + kLink + "\n\nDial in using your phone.\n\n\nAccess Code: \n",
        pstn.getInvitationText());

    VTRMeeting privateAudio = createdMeeting(VTRMeeting::kAudioTypePrivate, {});
    EXPECT_EQ(std::string("\n") + kHeader + "\n" + kLink + "\n\nMessage from the organizer:\n\n",
              privateAudio.getInvitationText());
}

// Audio type 2, so the text shows the main lines after "Dial in using your phone." and the others under
// "More phone numbers".
TEST(VTRMeetingTest, MainAndMoreNumbers) {
    // With any preferred number, the main lines are the preferred ones, with toll-free first in
    // reverse input order. Without one they are the US numbers, code matched in any case. Failing
    // that, it is the first number after sorting, plus the second only if it shares the first's
    // country. The rest follow sorted by name, and the "More phone numbers" part is left out when
    // empty.
    const struct {
        const char* name;
        std::vector<VTRPhoneNumber> numbers;
        const char* lines;  // what follows "Dial in using your phone.\n" up to the end
    } cases[] = {
        {"no numbers", {}, "\n\nAccess Code: 111 222 333\n"},
        {"worked example: US first, toll-free before toll",
         {makeNumber("AT", false, "+43 1"), makeNumber("US", false, "+1 555"),
          makeNumber("US", true, "+1 800"), makeNumber("GB", false, "+44 20")},
         "United States (Toll-free): +1 800\nUnited States: +1 555\n\nAccess Code: 111 222 333\n"
         "\nMore phone numbers\nAustria: +43 1\nUnited Kingdom: +44 20\n"},
        {"one preferred Canadian toll number among US numbers",
         {makeNumber("US", false, "+1 555"), makeNumber("CA", false, "+1 416", true),
          makeNumber("US", true, "+1 800")},
         "Canada: +1 416\n\nAccess Code: 111 222 333\n"
         "\nMore phone numbers\nUnited States (Toll-free): +1 800\nUnited States: +1 555\n"},
        {"preferred toll-free numbers reversed, before the preferred toll number",
         {makeNumber("GB", false, "+44 20", true), makeNumber("US", true, "+1 800 first", true),
          makeNumber("US", false, "+1 555"), makeNumber("US", true, "+1 800 second", true)},
         "United States (Toll-free): +1 800 second\nUnited States (Toll-free): +1 800 first\n"
         "United Kingdom: +44 20\n\nAccess Code: 111 222 333\n"
         "\nMore phone numbers\nUnited States: +1 555\n"},
        {"none preferred, no US: the first sorted with the second of its country",
         {makeNumber("GB", false, "+44 20"), makeNumber("AT", false, "+43 1"),
          makeNumber("DE", false, "+49 30"), makeNumber("AT", true, "+43 800")},
         "Austria (Toll-free): +43 800\nAustria: +43 1\n\nAccess Code: 111 222 333\n"
         "\nMore phone numbers\nGermany: +49 30\nUnited Kingdom: +44 20\n"},
        {"none preferred, no US: the second of another country stays",
         {makeNumber("DE", false, "+49 30"), makeNumber("AT", false, "+43 1")},
         "Austria: +43 1\n\nAccess Code: 111 222 333\n\nMore phone numbers\nGermany: +49 30\n"},
        {"a lone number is the main line",
         {makeNumber("JP", false, "+81 3")},
         "Japan: +81 3\n\nAccess Code: 111 222 333\n"},
        {"US in any case is main",
         {makeNumber("us", false, "+1 555"), makeNumber("AT", false, "+43 1")},
         "us: +1 555\n\nAccess Code: 111 222 333\n\nMore phone numbers\nAustria: +43 1\n"},
        {"sorted by name: AT toll-free, CA toll-free, CA toll",
         {makeNumber("CA", false, "+1 416", true), makeNumber("AT", true, "+43 800"),
          makeNumber("CA", true, "+1 855")},
         "Canada: +1 416\n\nAccess Code: 111 222 333\n"
         "\nMore phone numbers\nAustria (Toll-free): +43 800\nCanada (Toll-free): +1 855\n"},
    };
    // Every case begins with this sentence, since type 2 writes it even with no numbers.
    const std::string start = std::string("\n") + kHeader + "\n" + kLink + "\n\nDial in using your phone.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VTRMeeting meeting = createdMeeting(VTRMeeting::kAudioTypePstn, c.numbers);
        // In the worked example nothing is preferred and two numbers are US, so US toll-free then
        // toll lead; Austria and United Kingdom follow in name order, not input order.
        EXPECT_EQ(start + c.lines, meeting.getInvitationText());
    }
}

// Before the first invitation the list keeps its input order. Afterwards it is sorted by country
// name, toll-free first: Austria, Canada toll-free, Canada, Korea, United Kingdom, United States.
TEST(VTRMeetingTest, InvitationSortsNumbersInPlace) {
    VTRMeeting meeting =
        createdMeeting(VTRMeeting::kAudioTypeVoipAndPstn,
                       {makeNumber("US", false, "us toll"), makeNumber("CA", false, "ca toll"),
                        makeNumber("AT", true, "at free"), makeNumber("CA", true, "ca free"),
                        makeNumber("KR", false, "kr toll"), makeNumber("GB", false, "gb toll")});
    const auto order = [&meeting] {
        std::vector<std::string> numbers;
        for (const VTRPhoneNumber& number : meeting.phoneNumbers()) {
            numbers.push_back(*number.number());
        }
        return numbers;
    };
    EXPECT_EQ((std::vector<std::string>{"us toll", "ca toll", "at free", "ca free", "kr toll", "gb toll"}),
              order());
    const std::string first = meeting.getInvitationText();
    EXPECT_EQ((std::vector<std::string>{"at free", "ca free", "ca toll", "kr toll", "gb toll", "us toll"}),
              order());
    // The second call starts from the sorted list yet gives the same text, so sorting in place
    // does not change the result.
    EXPECT_EQ(first, meeting.getInvitationText());
}

}  // namespace
}  // namespace app::meeting
