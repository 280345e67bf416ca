// The observer's operations that nothing starts, run on the test's thread against the scripted calendar:
// the initial fill of the monitored events and the poll for deleted events; and the saved date.
#include "app/outlook/VTROutlookObserverThread.h"

#include <gtest/gtest.h>

#include "app/outlook/testing/OutlookObserverTest.h"

namespace app::outlook {
namespace {

using std::chrono::hours;
using testing::FakeObserverClock;
using testing::FakeOutlookCalendarEvent;
using MonitoredEvents = VTROutlookObserverThread::MonitoredEvents;

// Each test gets its own observer from the fixture's makeObserver, built before the test body sets
// any answer on the scripted calendar.
class VTROutlookObserverThreadTest : public testing::OutlookObserverTest {
protected:
    VTROutlookObserverThreadPtr observer = makeObserver();
};

TEST_F(VTROutlookObserverThreadTest, FillRecordsTheUpdatableRecentEventsOnce) {
    // A pass records event 1 under its first identifier; the fill replaces it.
    const EventPtr edited = event(1, "111");
    // The pass reads event 1 as changed and sends its one update, so the updater already holds one
    // request before any fill.
    calendar->setModified(answer({edited}));
    observer->pollForChangedEvents();
    ASSERT_EQ(observer->monitoredEvents(), (MonitoredEvents{{1, "111"}}));

    setLink(*edited, "112");
    const EventPtr ended = event(2, "222");
    // Ended an hour before the clock's now: the scripted calendar still returns it, so leaving it
    // out is the fill's own check.
    setEnd(*ended, FakeObserverClock::kStartDate - hours(1));
    const EventPtr unlinked = event(3, "");
    // A join path with no meeting number after it is left out, like event 3 with no link at all.
    const EventPtr noDigits = event(4, "", std::string("https://") + kWebHost + "/join/");
    calendar->setEnding(answer({edited, ended, unlinked, noDigits, event(5, "555")}));
    observer->fillInitialMonitorList();

    // The fill asks the calendar once, for the events ending after the start date less the monitor
    // span.
    EXPECT_EQ(calendar->endingQueries(),
              std::vector<Date>{FakeObserverClock::kStartDate - VTROutlookObserverThread::kMonitorSpan});
    EXPECT_EQ(observer->monitoredEvents(), (MonitoredEvents{{1, "112"}, {5, "555"}}));
    EXPECT_TRUE(observer->initialized());
    // The one request is the pass's update above, so the fill added none.
    EXPECT_TRUE(updater->requests().size() == 1u) << "the fill sends nothing";

    // Once initialized, a second fill asks the calendar nothing.
    observer->fillInitialMonitorList();
    EXPECT_EQ(calendar->endingQueries().size(), 1u);
}

TEST_F(VTROutlookObserverThreadTest, FillWithoutAnswerStaysToBeRun) {
    // With no answer the fill records nothing and stays uninitialized, so the next fill runs again
    // and records what that answer holds.
    calendar->setEnding(ObserverCalendar::Answer<ObserverCalendar::Events>::noAnswer());
    observer->fillInitialMonitorList();
    EXPECT_FALSE(observer->initialized());
    calendar->setEnding(answer({event(1, "111")}));
    observer->fillInitialMonitorList();
    EXPECT_TRUE(observer->initialized());
    EXPECT_EQ(observer->monitoredEvents(), (MonitoredEvents{{1, "111"}}));
}

TEST_F(VTROutlookObserverThreadTest, PollDeletesOnlyTheMeetingsOfEventsOutlookNoLongerHas) {
    const std::vector<EventPtr> events = {event(1, "111"), event(2, "222"), event(3, "333"), event(4, "444")};
    // The pass's updates go to the updater, but this test only checks what the poll sends after
    // them.
    calendar->setModified(answer(events));
    calendar->setEnding(answer(events));
    observer->fillInitialMonitorList();
    ASSERT_EQ(observer->monitoredEvents().size(), 4u);

    // 1 is gone; 2 ended eleven days ago; 3 nine days ago; 4 has no end.
    const EventPtr longEnded = event(2, "222");
    // Event 2 ended eleven days back: it leaves the monitored events without a request, while
    // event 3, nine days back, stays.
    setEnd(*longEnded, FakeObserverClock::kStartDate - hours(24 * 11));
    const EventPtr recentlyEnded = event(3, "333");
    setEnd(*recentlyEnded, FakeObserverClock::kStartDate - hours(24 * 9));
    const EventPtr endless = event(4, "444");
    // An event with no end is kept, like one that ended recently.
    endless->end_ = FakeOutlookCalendarEvent::none<Date>();
    calendar->setById(2, ObserverCalendar::Answer<OutlookCalendarEventPtr>::value(longEnded));
    calendar->setById(3, ObserverCalendar::Answer<OutlookCalendarEventPtr>::value(recentlyEnded));
    calendar->setById(4, ObserverCalendar::Answer<OutlookCalendarEventPtr>::value(endless));
    // Event 1 has no lookup answer set, so it counts as gone and only its meeting gets a DELETE.
    observer->pollForDeletedMeetingEvents();

    EXPECT_EQ(updater->requests(), std::vector<Request>{del("111")});
    EXPECT_EQ(observer->monitoredEvents(), (MonitoredEvents{{3, "333"}, {4, "444"}}));
}

TEST_F(VTROutlookObserverThreadTest, PollAfterAFailedLookupDeletesNothingFurther) {
    calendar->setEnding(answer({event(1, "111"), event(2, "222"), event(3, "333")}));
    observer->fillInitialMonitorList();
    // 1 cannot be looked up, nor can an event whose end has no answer: neither counts as gone.
    calendar->setById(1, ObserverCalendar::Answer<OutlookCalendarEventPtr>::noAnswer());
    // A lookup without an answer neither sends a request nor drops the entry.
    observer->pollForDeletedMeetingEvents();
    EXPECT_TRUE(updater->requests().empty());
    EXPECT_EQ(observer->monitoredEvents(), (MonitoredEvents{{1, "111"}, {2, "222"}, {3, "333"}}));

    const EventPtr silent = event(1, "111");
    // The event is found but its end gives no answer: it is kept, as with the failed lookup.
    silent->end_ = FakeOutlookCalendarEvent::failed<Date>();
    calendar->setById(1, ObserverCalendar::Answer<OutlookCalendarEventPtr>::value(silent));
    observer->pollForDeletedMeetingEvents();
    EXPECT_TRUE(updater->requests().empty());
    EXPECT_EQ(observer->monitoredEvents().size(), 3u);
}

TEST_F(VTROutlookObserverThreadTest, SavedDateIsADateUnderItsKey) {
    // Nothing is saved under the key yet, so it reads as no date.
    EXPECT_EQ(observer->readLastCheckedDate(), std::nullopt);
    ASSERT_TRUE(defaults.set(VTROutlookObserverThread::kLastCheckedTimeKey,
                             platform::prefs::PrefValue::text("soon")));
    EXPECT_EQ(observer->readLastCheckedDate(), std::nullopt) << "a text is no date";
    // The pass sets the last-checked time to the clock's date at that pass, which the save then
    // writes.
    observer->pollForChangedEvents();
    observer->saveLastCheckedDate();
    EXPECT_EQ(savedDate(), FakeObserverClock::kStartDate);
    EXPECT_EQ(observer->readLastCheckedDate(), FakeObserverClock::kStartDate);
    // Removing the key makes the read give no date again.
    observer->removeLastCheckedDate();
    EXPECT_EQ(observer->readLastCheckedDate(), std::nullopt);
}

}  // namespace
}  // namespace app::outlook
