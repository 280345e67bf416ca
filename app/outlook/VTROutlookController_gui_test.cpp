// Outlook's scripting interface as the stand-in serves it on the test's session bus: the queries, one
// event by identifier, the conversion, failed answers, and the shortcuts that open a new event.
#include "app/outlook/VTROutlookController.h"

#include <algorithm>
#include <limits>

#include "app/core/AppLog.h"
#include "app/outlook/VTRKeystroke.h"
#include "app/outlook/VTROutlookEventWindowController.h"
#include "app/outlook/testing/OutlookDesktopTest.h"
#include "platform/desktop/WindowList.h"
#include "platform/mainloop/ManualMainLoop.h"

namespace app::outlook {
namespace {

using Date = user::Date;
using Fields = platform::desktop::testing::StandInControl::Fields;
using std::chrono::hours;
using std::chrono::milliseconds;

// Used both as the title of the window the tests start and as the owner name otherAppIsActive
// waits for, so the two uses must stay equal.
constexpr char kOtherApp[] = "Other App";
// Content with a single join link, whose digits after the marker's join path, 123456789, are the
// meeting identifier the tests expect back.
constexpr char kControllerInvitation[] = "Please join\nhttps://www.palvo.example/join/123456789\n";

class VTROutlookControllerGuiTest : public testing::OutlookDesktopTest {
protected:
    // The Ids of the events, in the answer's order; ids of events whose Id has no answer as -1.
    static std::vector<int64_t> idsOf(
        const VTROutlookController::Answer<VTROutlookController::Events>& events) {
        std::vector<int64_t> ids;
        // A failed query yields an empty list here, just as an empty answer does, so a test that
        // must tell the two apart checks hasValue itself, as the "none" check in
        // MyEventsByModificationAndEnd does.
        if (events.hasValue()) {
            for (const OutlookCalendarEventPtr& event : *events) {
                // An event whose Id got no answer keeps its place as -1 instead of being dropped,
                // so the list's length still counts every event the query returned.
                ids.push_back(event->id().optional().value_or(-1));
            }
        }
        return ids;
    }

    // Waits until "Other App" is the active window. The window manager stacks a new window on top before
    // the window takes the focus, so Outlook can still be the active window while another is topmost.
    bool otherAppIsActive() {
        // A new WindowList is built on each poll, so the active window is read again every time
        // until it belongs to the other window or eventually gives up.
        return eventually([] {
            return platform::desktop::WindowList(core::AppLog::sink()).activeWindow().ownerName == kOtherApp;
        });
    }

    const Date now = std::chrono::time_point_cast<milliseconds>(std::chrono::system_clock::now());
};

TEST_F(VTROutlookControllerGuiTest, MyEventsByModificationAndEnd) {
    const Date since = now - hours(24);
    const int64_t tenDaysAgo = millisecondsOf(now - hours(240));
    const auto event = [&](const char* organizer, Date modified, int64_t end) {
        return control->addEvent({{"subject", std::string("Event")},
                                  {"organizer", std::string(organizer)},
                                  {"modified", millisecondsOf(modified)},
                                  {"end", end}});
    };
    // Modified an hour after since but ending one millisecond before ten days ago: only the
    // modification query returns it.
    const int64_t modifiedAfter = event(kOrganizer, since + hours(1), tenDaysAgo - 1);
    // Another organiser's event, so neither query returns it, even though it matches both dates.
    const int64_t othersAfter = event("someone@else.example", since + hours(1), tenDaysAgo);
    // Modified one millisecond before since, so the modification query skips it; its end equals
    // ten days ago exactly, and "at or after" keeps it in the end query.
    const int64_t modifiedBefore = event(kOrganizer, since - milliseconds(1), tenDaysAgo);
    // Modified exactly at since, which the modification query keeps; ending in two hours, it is in
    // both lists.
    const int64_t modifiedAtSince = event(kOrganizer, since, millisecondsOf(now + hours(2)));
    // Modified long before since and ended a day ago, which is still after ten days ago: only the
    // end query returns it.
    const int64_t endedRecently = event(kOrganizer, since - hours(48), millisecondsOf(now - hours(24)));
    ASSERT_NE(0, endedRecently);

    EXPECT_TRUE(VTROutlookController::isOutlookRunning());
    // Both expected lists follow the order in which the events were added.
    EXPECT_EQ((std::vector<int64_t>{modifiedAfter, modifiedAtSince}),
              idsOf(VTROutlookController::getMyEventsModifiedSinceDate(since)));
    // At or after ten days ago, whatever the name says.
    EXPECT_EQ((std::vector<int64_t>{modifiedBefore, modifiedAtSince, endedRecently}),
              idsOf(VTROutlookController::getMyEventsEndingBeforeDate(now - hours(240))));
    (void)othersAfter;

    // A calendar without the user's events answers an empty list, not a failure.
    const VTROutlookController::Answer<VTROutlookController::Events> none =
        VTROutlookController::getMyEventsModifiedSinceDate(now + hours(24));
    // hasValue must be true: an empty calendar result is a value, and only a failed call would be
    // "no answer".
    ASSERT_TRUE(none.hasValue());
    EXPECT_TRUE(none->empty());
}

TEST_F(VTROutlookControllerGuiTest, EventByIdAndItsRecord) {
    // The series' master, carrying the invitation in its content; the occurrence below points to
    // it through its master field.
    const int64_t master = control->addEvent(
        {{"subject", std::string("Series")}, {"content", std::string(kControllerInvitation)}});
    const int64_t occurrence = control->addEvent({{"subject", std::string("Weekly")},
                                                  {"start", millisecondsOf(now + hours(1))},
                                                  {"end", millisecondsOf(now + hours(2))},
                                                  {"all_day", false},
                                                  {"content", std::string(kControllerInvitation)},
                                                  {"recurring", true},
                                                  {"occurrence", true},
                                                  {"master", master}});
    // An event with an empty subject and no other fields, for the record's empty-field and subject
    // rules.
    const int64_t sparse = control->addEvent({{"subject", std::string("")}});
    // Adding and then removing an event leaves an identifier that once existed; the lookup of
    // sparse + 1 below assumes identifiers are handed out one after another.
    control->removeEvent(control->addEvent({{"subject", std::string("Gone")}}));

    const auto found = VTROutlookController::getEventById(occurrence);
    ASSERT_TRUE(found.hasValue());
    EXPECT_EQ(occurrence, *(*found)->id());
    const auto record = VTROutlookController::convertToVTROutlookEvent(**found);
    ASSERT_TRUE(record.hasValue());
    EXPECT_EQ("Weekly", (*record)->subject());
    EXPECT_EQ(now + hours(1), (*record)->startDateTime());
    EXPECT_EQ(now + hours(2), (*record)->endDateTime());
    EXPECT_EQ(kControllerInvitation, (*record)->plainTextBody());
    // Event type 1 because the occurrence is recurring.
    EXPECT_EQ(1, (*record)->eventType());

    // The series carries the link, so the occurrence is not updated on its own.
    const JoinLinkMarker marker("www.palvo.example");
    EXPECT_FALSE(VTROutlookController::hasUpdatablePalvo(**found, marker));
    // Removes the master's content field, so the series no longer holds the marker and the
    // occurrence's own link makes it updatable.
    control->changeEvent(master, {}, {"content"});
    EXPECT_TRUE(VTROutlookController::hasUpdatablePalvo(**found, marker));
    EXPECT_EQ("123456789", *VTROutlookController::getMeetingIdFromEvent(**found, marker));

    // Fields the event lacks answer "no value" and stay empty in the record.
    const auto sparseEvent = VTROutlookController::getEventById(sparse);
    ASSERT_TRUE(sparseEvent.hasValue());
    const auto sparseRecord = VTROutlookController::convertToVTROutlookEvent(**sparseEvent);
    ASSERT_TRUE(sparseRecord.hasValue());
    // The empty subject goes through the record's subject rule and is stored as the product's
    // name.
    EXPECT_EQ("Palvo", (*sparseRecord)->subject());
    EXPECT_FALSE((*sparseRecord)->startDateTime().has_value());
    EXPECT_FALSE((*sparseRecord)->endDateTime().has_value());
    EXPECT_FALSE((*sparseRecord)->plainTextBody().has_value());
    // The content is missing rather than read and without the marker, so this is NO, not YES.
    EXPECT_FALSE(VTROutlookController::hasNoPalvoInvitation(**sparseEvent, marker));

    EXPECT_TRUE(VTROutlookController::getEventById(sparse + 1).isNoValue());
    EXPECT_TRUE(VTROutlookController::getEventById(4711).isNoValue());
}

TEST_F(VTROutlookControllerGuiTest, TimesNoCalendarHoldsAreNoValue) {
    constexpr int64_t kYearOne = -62135596800000;    // 0001-01-01T00:00:00Z
    constexpr int64_t kYear10000 = 253402300800000;  // 10000-01-01T00:00:00Z
    const struct {
        const char* name;
        const char* field;
        int64_t time;
        bool inCalendar;
    } cases[] = {
        {"the first moment of year 1", "start", kYearOne, true},
        {"the last moment of year 9999", "end", kYear10000 - 1, true},
        {"before year 1", "start", kYearOne - 1, false},
        {"year 10000", "end", kYear10000, false},
        // The all-day end of such an event would overflow the record's dates.
        {"the largest time", "end", std::numeric_limits<int64_t>::max(), false},
        {"the smallest time", "start", std::numeric_limits<int64_t>::min(), false},
    };
    // Each case adds an all-day event with only one time field set, at the edge of or outside
    // years 1 to 9999.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t id = control->addEvent(
            {{"subject", std::string("Far")}, {"all_day", true}, {std::string(c.field), c.time}});
        const auto found = VTROutlookController::getEventById(id);
        ASSERT_TRUE(found.hasValue());
        // The capture starts after the lookup, so only what the conversion logs is checked.
        core::AppLog::Capture log;
        // Outlook answered: the record is made, without the time.
        const auto record = VTROutlookController::convertToVTROutlookEvent(**found);
        ASSERT_TRUE(record.hasValue());
        // Only a time outside the calendar is logged, with its millisecond count; one inside logs
        // nothing of that kind.
        EXPECT_EQ(!c.inCalendar, log.contains("is no calendar time: " + std::to_string(c.time)));
        const bool start = std::string(c.field) == "start";
        const auto time = start ? (*found)->startTime() : (*found)->endTime();
        EXPECT_EQ(c.inCalendar, time.hasValue());
        // A time outside the calendar is "no value", not "no answer", which is why the record is
        // still made with that time empty.
        EXPECT_FALSE(time.isNoAnswer());
        if (!c.inCalendar) {
            EXPECT_FALSE(start ? (*record)->startDateTime() : (*record)->endDateTime());
        } else if (start) {
            EXPECT_EQ(Date(milliseconds(c.time)), (*record)->startDateTime());
        } else {
            // The event is all-day, so the record's real end is the stored end plus
            // kAllDayEndExtension; for the last millisecond of year 9999 that sum must still be a
            // valid Date.
            EXPECT_EQ(Date(milliseconds(c.time)) + VTROutlookEvent::kAllDayEndExtension,
                      (*record)->getRealEndDateTime());
        }
    }
}

TEST_F(VTROutlookControllerGuiTest, HeldAnswersAreNoAnswer) {
    const int64_t event =
        control->addEvent({{"subject", std::string("Held")}, {"organizer", std::string(kOrganizer)}});
    const auto found = VTROutlookController::getEventById(event);
    ASSERT_TRUE(found.hasValue());

    control->holdAnswers(true);
    core::AppLog::Capture log;
    EXPECT_TRUE(VTROutlookController::getMyEventsModifiedSinceDate(now - hours(1)).isNoAnswer());
    EXPECT_TRUE(VTROutlookController::convertToVTROutlookEvent(**found).isNoAnswer());
    // The failed property read is logged with the call's name and the object path it went to.
    EXPECT_TRUE(log.contains("Scripting call Get on /com/microsoft/Outlook failed"));
    // The control interface still answers; released, the answers flow again.
    control->holdAnswers(false);
    // Released, the same query answers again with the one event modified within the hour, so
    // holding leaves nothing behind.
    EXPECT_EQ((std::vector<int64_t>{event}),
              idsOf(VTROutlookController::getMyEventsModifiedSinceDate(now - hours(1))));
}

TEST_F(VTROutlookControllerGuiTest, OutlookEndingInTheMiddleOfAConversion) {
    const int64_t event = control->addEvent({{"subject", std::string("Review")},
                                             {"start", millisecondsOf(now + hours(1))},
                                             {"end", millisecondsOf(now + hours(2))},
                                             {"content", std::string(kControllerInvitation)}});
    const auto found = VTROutlookController::getEventById(event);
    ASSERT_TRUE(found.hasValue());
    // Subject, start and end are answered; the stand-in ends before the all-day flag.
    control->exitAfterAnswers(3);
    EXPECT_TRUE(VTROutlookController::convertToVTROutlookEvent(**found).isNoAnswer());
    // Waits for Outlook's bus name to lose its owner, so the calls below run with Outlook surely
    // gone.
    EXPECT_TRUE(eventually([] { return !VTROutlookController::isOutlookRunning(); }));
    // With Outlook gone, lookups and queries are "no answer" rather than empty values, and no
    // running instance is left.
    EXPECT_TRUE(VTROutlookController::getEventById(event).isNoAnswer());
    EXPECT_TRUE(VTROutlookController::getMyEventsEndingBeforeDate(now).isNoAnswer());
    EXPECT_TRUE(VTROutlookController::getRunningInstances().empty());
}

TEST_F(VTROutlookControllerGuiTest, AnEditorSavedIntoTheCalendar) {
    // The editor's dates are epoch seconds on whole minutes, the pickers' step.
    constexpr int64_t kStart = 1900000020;
    const unsigned editor = control->openEditor(2, Fields{{"subject", std::string("Planning")},
                                                          {"start", kStart},
                                                          {"end", kStart + 3600},
                                                          {"all_day", int64_t{0}},
                                                          {"body", std::string("Agenda")},
                                                          {"body_form", std::string("body")}});
    ASSERT_NE(0u, editor);
    control->presentWindow(editor);
    // Command-S, as the user saves the event.
    constexpr int kSKeyCode = 1;
    VTRKeystroke::sendControlAndKey(kSKeyCode);
    // Starts as "no answer" so that the check below can only pass once a query has actually
    // returned the saved event.
    auto saved = VTROutlookController::Answer<VTROutlookController::Events>::noAnswer();
    ASSERT_TRUE(eventually([&] {
        saved = VTROutlookController::getMyEventsModifiedSinceDate(now - hours(1));
        return saved.hasValue() && saved->size() == 1;
    }));
    const OutlookCalendarEventPtr event = saved->front();
    const auto record = VTROutlookController::convertToVTROutlookEvent(*event);
    ASSERT_TRUE(record.hasValue());
    EXPECT_EQ("Planning", (*record)->subject());
    EXPECT_EQ(Date(std::chrono::seconds(kStart)), (*record)->startDateTime());
    EXPECT_EQ(Date(std::chrono::seconds(kStart + 3600)), (*record)->endDateTime());
    EXPECT_EQ("Agenda", (*record)->plainTextBody());
    // Event type 0 because nothing in the editor made the event recurring.
    EXPECT_EQ(0, (*record)->eventType());

    // Saved again, the same event changes.
    control->setBody(editor, "Agenda\nhttps://www.palvo.example/join/42");
    // The second save answers the same identifier as the first, so it changed the saved event
    // instead of adding one.
    EXPECT_EQ(*event->id(), control->saveEditor(editor));
    // The event object fetched before the second save already answers the new body, which holds
    // the meeting identifier 42.
    EXPECT_EQ("42",
              *VTROutlookController::getMeetingIdFromEvent(*event, JoinLinkMarker("www.palvo.example")));
}

// The presses of the keys that are no modifiers, in order.
std::vector<std::string> keyPresses(const std::vector<std::string>& log) {
    // Keeps only entries that start with "press " and have no "_L " in them, dropping the modifier
    // presses so each shortcut leaves one entry.
    std::vector<std::string> presses;
    for (const std::string& entry : log) {
        if (entry.rfind("press ", 0) == 0 && entry.find("_L ") == std::string::npos) {
            presses.push_back(entry);
        }
    }
    return presses;
}

TEST_F(VTROutlookControllerGuiTest, NewEventOpensAnEditor) {
    // A result other than 0 means the other window did not start; the desktop's diagnostics are
    // printed with the failure.
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", kOtherApp})) << desktop.diagnostics();
    platform::mainloop::ManualMainLoop mainLoop;
    // Built before the new event is asked for, so it can find Outlook's event window once the
    // shortcuts have opened it.
    VTROutlookEventWindowController windows(mainLoop);
    ASSERT_TRUE(otherAppIsActive()) << desktop.diagnostics();
    // Cleared only after the other window is active, so only the keys createNewEventInOutlook
    // sends are in the log.
    control->clearKeyLog();

    core::AppLog::Capture log;
    // The window manager activates on its own time: a loaded machine may take longer than the second.
    VTROutlookController::createNewEventInOutlook(std::chrono::seconds(30));
    const std::vector<std::string> lines = log.lines();
    // createNewEventInOutlook logs the name of the application it brought to the front as a line
    // of its own.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Microsoft Outlook"));
    EXPECT_TRUE(eventually([&] { return windows.findOutlookEventWindow(); })) << desktop.diagnostics();
    EXPECT_EQ(10, windows.outlookVersion());
    // The four shortcuts, in the order sent: Command+2, Command+T, Command+N, then
    // Command+Shift+I.
    EXPECT_EQ((std::vector<std::string>{"press 2 control", "press t control", "press n control",
                                        "press I control+shift"}),
              keyPresses(control->keyLog(0)));
    desktop.screenshot("new event");
}

TEST_F(VTROutlookControllerGuiTest, NoKeysWhenOutlookStaysBehind) {
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", kOtherApp})) << desktop.diagnostics();
    ASSERT_TRUE(otherAppIsActive()) << desktop.diagnostics();
    control->ignoreActivate(true);
    control->clearKeyLog();

    core::AppLog::Capture log;
    VTROutlookController::createNewEventInOutlook();
    EXPECT_TRUE(log.contains("Outlook did not come to the front: no new event opened"));
    // The function sent nothing, so nothing can arrive later either.
    EXPECT_TRUE(control->keyLog(0).empty());
}

}  // namespace
}  // namespace app::outlook
