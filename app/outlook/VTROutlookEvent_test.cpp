/*
 * Pins VTROutlookEvent's clock to one fixed instant and checks how the event fills in, moves and
 * serialises meeting data. Each test builds its event through fixedEvent so handed-out times are
 * deterministic. It then drives the setters and compares getters, formatted through
 * VTRDateFormatter, with expected UTC strings. Every expected string derives from the shared now,
 * so changing kNowSeconds means re-deriving all of them.
 */
#include "app/outlook/VTROutlookEvent.h"

#include <gtest/gtest.h>

namespace app::outlook {
namespace {

using Date = VTROutlookEvent::Date;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// 2026-03-10T12:00:00Z
constexpr int64_t kNowSeconds = 1773144000;
const Date kNow{seconds(kNowSeconds)};
// 2026-03-09T00:00:00Z, midnight of the day before.
const Date kYesterday{seconds(kNowSeconds - 12 * 3600 - 86400)};

VTROutlookEvent fixedEvent() {
    // The clock returns kNowSeconds times one million, so every test event sees 12:00:00Z as now.
    return VTROutlookEvent([] { return uint64_t{kNowSeconds} * 1000000; });
}

std::string text(const std::optional<Date>& date) {
    // Absent dates, and any the formatter yields nothing for, print as "(none)" so the tables can
    // spell out missing values.
    return user::VTRDateFormatter::stringFromDate(date).value_or("(none)");
}

TEST(VTROutlookEventTest, SubjectRuleAndValidity) {
    VTROutlookEvent event = fixedEvent();
    EXPECT_FALSE(event.isValid());
    EXPECT_EQ(0, event.eventType());
    EXPECT_FALSE(event.isAllDayEvent());

    // An empty subject is replaced by "Palvo", and an empty body still counts; validity here needs
    // a subject, both dates and a body.
    event.setSubject(std::string());
    EXPECT_EQ("Palvo", event.subject());
    event.setStartDateTime(kNow + hours(1));
    event.setEndDateTime(kNow + hours(2));
    event.setPlainTextBody(std::string());
    EXPECT_TRUE(event.isValid());

    // Unlike an empty string, nullopt is stored as absent and makes the event invalid.
    event.setSubject(std::nullopt);
    EXPECT_FALSE(event.subject().has_value());
    EXPECT_FALSE(event.isValid());
    event.setSubject(std::string("Review"));
    EXPECT_EQ("Review", event.subject());
    EXPECT_TRUE(event.isValid());

    event.setPlainTextBody(std::nullopt);
    EXPECT_FALSE(event.isValid());
    event.setPlainTextBody(std::string());
    event.setEndDateTime(std::nullopt);
    EXPECT_FALSE(event.isValid());
}

TEST(VTROutlookEventTest, HandedOutDatesAndTests) {
    // Each row gives stored dates and flags, then the expected handed-out start and end, real end
    // and the two checks. In these rows a start before now is moved to now + 120 s when the stored
    // end is still ahead: "under way" runs 11:50 to 13:00, so its start reads 12:02. "Wholly past"
    // and "without end" keep their starts.
    const struct {
        const char* name;
        std::optional<Date> start;
        std::optional<Date> end;
        bool allDay;
        bool recurring;
        const char* start_out;
        const char* end_out;
        const char* realEnd;
        bool past;
        bool endBeforeStart;
    } cases[] = {
        {"ahead", kNow + hours(1), kNow + hours(2), false, false, "2026-03-10T13:00:00Z",
         "2026-03-10T14:00:00Z", "2026-03-10T14:00:00Z", false, false},
        {"under way", kNow - minutes(10), kNow + hours(1), false, false, "2026-03-10T12:02:00Z",
         "2026-03-10T13:00:00Z", "2026-03-10T13:00:00Z", false, false},
        {"wholly past", kNow - hours(3), kNow - hours(2), false, false, "2026-03-10T09:00:00Z",
         "2026-03-10T10:00:00Z", "2026-03-10T10:00:00Z", true, false},
        {"past but recurring", kNow - hours(3), kNow - hours(2), false, true, "2026-03-10T09:00:00Z",
         "2026-03-10T10:00:00Z", "2026-03-10T10:00:00Z", false, false},
        // The stored end of an all-day event is the midnight its last day starts with.
        {"all day tomorrow", kYesterday + hours(48), kYesterday + hours(48), true, false,
         "2026-03-11T00:00:00Z", "2026-03-11T23:59:59Z", "2026-03-11T23:59:59Z", false, false},
        {"all day today, under way", kYesterday + hours(24), kYesterday + hours(24), true, false,
         "2026-03-10T12:02:00Z", "2026-03-10T23:59:59Z", "2026-03-10T23:59:59Z", false, false},
        {"all day yesterday", kYesterday, kYesterday, true, false, "2026-03-09T00:00:00Z",
         "2026-03-09T23:59:59Z", "2026-03-09T23:59:59Z", true, false},
        {"all day without start", std::nullopt, kYesterday + hours(48), true, false, "(none)",
         "2026-03-11T00:00:00Z", "2026-03-11T23:59:59Z", false, false},
        {"without end", kNow - hours(1), std::nullopt, false, false, "2026-03-10T11:00:00Z", "(none)",
         "(none)", false, false},
        {"end before start", kNow + hours(2), kNow + hours(1), false, false, "2026-03-10T14:00:00Z",
         "2026-03-10T13:00:00Z", "2026-03-10T13:00:00Z", false, true},
        // Started, so handed out at now + 120 s, after its stored end.
        {"ends within two minutes", kNow - minutes(5), kNow + minutes(1), false, false,
         "2026-03-10T12:02:00Z", "2026-03-10T12:01:00Z", "2026-03-10T12:01:00Z", false, true},
    };
    // A fresh event per row keeps flags set by one row from reaching the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VTROutlookEvent event = fixedEvent();
        event.setStartDateTime(c.start);
        event.setEndDateTime(c.end);
        event.setIsAllDayEvent(c.allDay);
        event.setIsRecurring(c.recurring);
        EXPECT_EQ(c.start_out, text(event.startDateTime()));
        // All-day ends are handed out as 23:59:59 of their day, except in the row without a start.
        // There endDateTime stays at midnight while getRealEndDateTime still extends it.
        EXPECT_EQ(c.end_out, text(event.endDateTime()));
        EXPECT_EQ(c.realEnd, text(event.getRealEndDateTime()));
        // The rows mark an event past when its real end is behind now and it is not recurring, so
        // the recurring copy of the 09:00 to 10:00 row is not past.
        EXPECT_EQ(c.past, event.isInThePast());
        // The order check compares handed-out dates, so "ends within two minutes" fails it even
        // though its stored start precedes its stored end.
        EXPECT_EQ(c.endBeforeStart, event.isEndBeforeStart());
    }
}

TEST(VTROutlookEventTest, RequestData) {
    // Type 1 sends only subject and meetingType "recurring". Types 0 and 2 send "scheduled" with
    // the handed-out start and end, e.g. 12:02 for the under-way row and 23:59:59 as the all-day
    // end.
    const struct {
        const char* name;
        std::optional<std::string> subject;
        std::optional<Date> start;
        std::optional<Date> end;
        bool allDay;
        int64_t eventType;
        nlohmann::json expected;
    } cases[] = {
        {"under way",
         "Review",
         kNow - minutes(10),
         kNow + hours(1),
         false,
         0,
         {{"subject", "Review"},
          {"meetingType", "scheduled"},
          {"scheduledStartTime", "2026-03-10T12:02:00Z"},
          {"scheduledEndTime", "2026-03-10T13:00:00Z"}}},
        {"all day",
         "Offsite",
         kYesterday + hours(48),
         kYesterday + hours(48),
         true,
         0,
         {{"subject", "Offsite"},
          {"meetingType", "scheduled"},
          {"scheduledStartTime", "2026-03-11T00:00:00Z"},
          {"scheduledEndTime", "2026-03-11T23:59:59Z"}}},
        {"recurring",
         "Weekly",
         kNow + hours(1),
         kNow + hours(2),
         false,
         1,
         {{"subject", "Weekly"}, {"meetingType", "recurring"}}},
        // Editing a series' occurrence is no recurring meeting.
        {"edit series",
         "Weekly",
         kNow + hours(1),
         kNow + hours(2),
         false,
         2,
         {{"subject", "Weekly"},
          {"meetingType", "scheduled"},
          {"scheduledStartTime", "2026-03-10T13:00:00Z"},
          {"scheduledEndTime", "2026-03-10T14:00:00Z"}}},
        // Missing values leave their keys out.
        {"empty", std::nullopt, std::nullopt, std::nullopt, false, 0, {{"meetingType", "scheduled"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VTROutlookEvent event = fixedEvent();
        event.setSubject(c.subject);
        event.setStartDateTime(c.start);
        event.setEndDateTime(c.end);
        event.setIsAllDayEvent(c.allDay);
        event.setEventType(c.eventType);
        EXPECT_EQ(c.expected, event.requestData());
    }
}

TEST(VTROutlookEventTest, EventTypeSetsRecurrenceButNotTheOtherWay) {
    VTROutlookEvent event = fixedEvent();
    // One event is reused across rows, so the final 1 after 2 shows that setEventType turns
    // recurrence back on each time, not only on first set.
    const struct {
        int64_t type;
        bool recurring;
    } cases[] = {{1, true}, {0, false}, {2, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        event.setEventType(c.type);
        EXPECT_EQ(c.type, event.eventType());
        EXPECT_EQ(c.recurring, event.isRecurring());
    }
    // setIsRecurring leaves eventType untouched in both directions: the type stays 1 after
    // clearing and stays 2 after setting.
    event.setIsRecurring(false);
    EXPECT_EQ(1, event.eventType());
    event.setEventType(2);
    event.setIsRecurring(true);
    EXPECT_EQ(2, event.eventType());
    EXPECT_TRUE(event.isRecurring());
}

TEST(VTROutlookEventTest, DefaultEvent) {
    const VTROutlookEventPtr event =
        VTROutlookEvent::createDefaultEvent([] { return uint64_t{kNowSeconds} * 1000000; });
    EXPECT_EQ("Palvo", event->subject());
    EXPECT_EQ(0, event->eventType());
    EXPECT_FALSE(event->isRecurring());
    EXPECT_FALSE(event->isAllDayEvent());
    EXPECT_EQ("", event->plainTextBody());
    EXPECT_EQ("", event->location());
    // The default start is now itself, not now + 120 s, because a start that is not before now is
    // not moved; the end is one hour later.
    EXPECT_EQ(kNow, event->startDateTime());
    EXPECT_EQ(kNow + hours(1), event->endDateTime());
    EXPECT_TRUE(event->isValid());
    EXPECT_FALSE(event->isInThePast());
    EXPECT_FALSE(event->isEndBeforeStart());
}

}  // namespace
}  // namespace app::outlook
