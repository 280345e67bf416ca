/*
 * Unit tests of the controller's decisions and its conversion over a fake event, with no Outlook
 * running. Each field of the fake holds a value, "no value" (none) or "no answer" (failed), so the
 * tests can steer every read on its own. A table of one-field changes to an invited event drives
 * hasUpdatablePalvo and hasNoPalvoInvitation together; other tests cover taking the meeting
 * identifier from content and building the record, with one failing read at a time.
 */
#include "app/outlook/VTROutlookController.h"

#include <gtest/gtest.h>

#include "app/outlook/testing/FakeOutlookCalendarEvent.h"

namespace app::outlook {
namespace {

using testing::FakeOutlookCalendarEvent;
using Date = user::Date;
using Fake = FakeOutlookCalendarEvent;
template <typename T>
using Answer = platform::desktop::ScriptAnswer<T>;

// A fixed now, passed to hasUpdatablePalvo explicitly, so the end comparisons give the same result
// on every run.
const Date kControllerNow{std::chrono::seconds(1900000000)};
const JoinLinkMarker kMarker("www.palvo.example");
constexpr char kInvitation[] = "Please join\nhttps://www.palvo.example/join/123456789\n";

Answer<std::string> textAnswer(const char* value) {
    return Answer<std::string>::value(value);
}
Answer<Date> date(Date value) {
    return Answer<Date>::value(value);
}
Answer<bool> flag(bool value) {
    return Answer<bool>::value(value);
}

// An event ending in an hour whose content is the invitation.
std::shared_ptr<Fake> invitedEvent() {
    // Ends an hour after now, holds the invitation and is no occurrence: updatable, and the
    // starting point every table case changes in one way.
    auto event = std::make_shared<Fake>();
    event->end_ = date(kControllerNow + std::chrono::hours(1));
    event->content_ = textAnswer(kInvitation);
    event->occurrence_ = flag(false);
    return event;
}

// An invited event with its content replaced, to stand in for a series' master.
std::shared_ptr<Fake> masterWith(Answer<std::string> content) {
    auto master = invitedEvent();
    master->content_ = std::move(content);
    return master;
}

TEST(VTROutlookControllerTest, UpdatableAndWithoutInvitation) {
    // Each case's change is made on a fresh invitedEvent; "the marker in another case" shows the
    // marker match is case-sensitive, and "the marker without digits" is still updatable, although
    // getMeetingIdFromEvent answers "no value" for such a link.
    const struct {
        const char* name;
        std::function<void(Fake&)> change;
        bool updatable;
        bool noInvitation;
    } cases[] = {
        {"ends in an hour", [](Fake&) {}, true, false},
        {"ends right now", [](Fake& e) { e.end_ = date(kControllerNow); }, true, false},
        {"ended a millisecond ago",
         [](Fake& e) { e.end_ = date(kControllerNow - std::chrono::milliseconds(1)); }, false, false},
        {"no end time", [](Fake& e) { e.end_ = Fake::none<Date>(); }, true, false},
        {"end time unread", [](Fake& e) { e.end_ = Fake::failed<Date>(); }, false, false},
        {"content without the link", [](Fake& e) { e.content_ = textAnswer("Agenda"); }, false, true},
        {"content missing", [](Fake& e) { e.content_ = Fake::none<std::string>(); }, false, false},
        {"content unread", [](Fake& e) { e.content_ = Fake::failed<std::string>(); }, false, false},
        {"the marker in another case", [](Fake& e) { e.content_ = textAnswer("www.PALVO.example/join/123"); },
         false, true},
        {"the marker without digits", [](Fake& e) { e.content_ = textAnswer("palvo.example/join/"); }, true,
         false},
        {"occurrence whose master has the link",
         [](Fake& e) {
             // The master holds the link, so the occurrence is left to its series and is not
             // updatable on its own.
             e.occurrence_ = flag(true);
             e.master_ = Answer<OutlookCalendarEventPtr>::value(masterWith(textAnswer(kInvitation)));
         },
         false, false},
        {"occurrence whose master lacks the link",
         [](Fake& e) {
             e.occurrence_ = flag(true);
             e.master_ = Answer<OutlookCalendarEventPtr>::value(masterWith(textAnswer("Series agenda")));
         },
         true, false},
        {"occurrence whose master has no content",
         [](Fake& e) {
             e.occurrence_ = flag(true);
             // A master with no content cannot hold the marker, so the occurrence counts on its
             // own.
             e.master_ = Answer<OutlookCalendarEventPtr>::value(masterWith(Fake::none<std::string>()));
         },
         true, false},
        {"occurrence whose master's content is unread",
         [](Fake& e) {
             e.occurrence_ = flag(true);
             // The master's content got no answer, so the decision cannot be made and
             // hasUpdatablePalvo answers NO.
             e.master_ = Answer<OutlookCalendarEventPtr>::value(masterWith(Fake::failed<std::string>()));
         },
         false, false},
        {"occurrence without master", [](Fake& e) { e.occurrence_ = flag(true); }, true, false},
        {"occurrence whose master is unread",
         [](Fake& e) {
             e.occurrence_ = flag(true);
             // The master itself got no answer: NO, unlike an occurrence with no master at all,
             // which stays updatable.
             e.master_ = Fake::failed<OutlookCalendarEventPtr>();
         },
         false, false},
        {"no occurrence flag", [](Fake& e) { e.occurrence_ = Fake::none<bool>(); }, true, false},
        {"occurrence flag unread", [](Fake& e) { e.occurrence_ = Fake::failed<bool>(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Fake> event = invitedEvent();
        c.change(*event);
        // None of the cases makes both columns YES: an updatable event holds the marker, so it
        // never lacks the invitation.
        EXPECT_EQ(c.updatable, VTROutlookController::hasUpdatablePalvo(*event, kMarker, kControllerNow));
        EXPECT_EQ(c.noInvitation, VTROutlookController::hasNoPalvoInvitation(*event, kMarker));
    }
}

TEST(VTROutlookControllerTest, MeetingIdFromTheContent) {
    Fake event;
    // Two links in the content: the first one's digits are the answer.
    event.content_ = textAnswer("a https://www.palvo.example/join/123 b https://www.palvo.example/join/456");
    Answer<std::string> meetingId = VTROutlookController::getMeetingIdFromEvent(event, kMarker);
    ASSERT_TRUE(meetingId.hasValue());
    EXPECT_EQ("123", *meetingId);

    event.content_ = textAnswer("https://www.palvo.example/join/ and nothing after it");
    // A link with no digits after it gives "no value", as does missing content.
    EXPECT_TRUE(VTROutlookController::getMeetingIdFromEvent(event, kMarker).isNoValue());
    event.content_ = Fake::none<std::string>();
    EXPECT_TRUE(VTROutlookController::getMeetingIdFromEvent(event, kMarker).isNoValue());
    event.content_ = Fake::failed<std::string>();
    // Unread content is "no answer", kept apart from the missing content above.
    EXPECT_TRUE(VTROutlookController::getMeetingIdFromEvent(event, kMarker).isNoAnswer());
}

TEST(VTROutlookControllerTest, ConvertsToTheRecord) {
    Fake event;
    event.subject_ = textAnswer("Review");
    event.start_ = date(kControllerNow + std::chrono::hours(1));
    event.end_ = date(kControllerNow + std::chrono::hours(2));
    event.allDay_ = flag(false);
    event.content_ = textAnswer(kInvitation);
    event.recurring_ = flag(true);
    Answer<VTROutlookEventPtr> record = VTROutlookController::convertToVTROutlookEvent(event);
    ASSERT_TRUE(record.hasValue());
    const VTROutlookEvent& converted = **record;
    EXPECT_EQ("Review", converted.subject());
    EXPECT_EQ(kControllerNow + std::chrono::hours(1), converted.startDateTime());
    EXPECT_EQ(kControllerNow + std::chrono::hours(2), converted.endDateTime());
    EXPECT_FALSE(converted.isAllDayEvent());
    EXPECT_EQ(kInvitation, converted.plainTextBody());
    EXPECT_EQ(1, converted.eventType());
    EXPECT_TRUE(converted.isRecurring());
    // The conversion sets no location, so it stays empty.
    EXPECT_FALSE(converted.location().has_value());

    // Fields the event lacks stay empty; an empty subject is stored as the product's name.
    Fake sparse;
    // The empty subject is replaced by the product's name; every field left unset on the fake
    // stays empty in the record, and the event type falls to 0.
    sparse.subject_ = textAnswer("");
    record = VTROutlookController::convertToVTROutlookEvent(sparse);
    ASSERT_TRUE(record.hasValue());
    EXPECT_EQ("Palvo", (*record)->subject());
    EXPECT_FALSE((*record)->startDateTime().has_value());
    EXPECT_FALSE((*record)->endDateTime().has_value());
    EXPECT_FALSE((*record)->isAllDayEvent());
    EXPECT_FALSE((*record)->plainTextBody().has_value());
    EXPECT_EQ(0, (*record)->eventType());

    // One failing read per field the conversion reads; any one of them makes the whole conversion
    // "no answer".
    const std::function<void(Fake&)> unread[] = {
        [](Fake& e) { e.subject_ = Fake::failed<std::string>(); },
        [](Fake& e) { e.start_ = Fake::failed<Date>(); },
        [](Fake& e) { e.end_ = Fake::failed<Date>(); },
        [](Fake& e) { e.allDay_ = Fake::failed<bool>(); },
        [](Fake& e) { e.content_ = Fake::failed<std::string>(); },
        [](Fake& e) { e.recurring_ = Fake::failed<bool>(); },
    };
    for (size_t field = 0; field < std::size(unread); ++field) {
        SCOPED_TRACE(field);
        // A copy of the fully set event, so in each round only the chosen field fails.
        Fake failing = event;
        unread[field](failing);
        EXPECT_TRUE(VTROutlookController::convertToVTROutlookEvent(failing).isNoAnswer());
    }
}

}  // namespace
}  // namespace app::outlook
