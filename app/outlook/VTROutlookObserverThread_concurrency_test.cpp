// The observer's thread against the fake clock, the scripted calendar and the recording updater: which
// requests each tick sends, what it queries from, when lastCheckedTime moves, and how cancel and release
// stop the thread. Each tick is one advance of the clock, and the test waits until the observer sleeps
// again before it looks.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "app/core/AppLog.h"
#include "app/outlook/testing/OutlookObserverTest.h"
#include "platform/threads/ThreadName.h"
#include "platform/threads/TimerSlack.h"

namespace app::outlook {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using testing::FakeObserverClock;
using testing::FakeOutlookCalendarEvent;

// Builds on OutlookObserverTest, which supplies clock, calendar, updater, defaults and
// makeObserver; due follows the uptime at which the observer's loop should next go to sleep.
class VTROutlookObserverThreadConcurrency : public testing::OutlookObserverTest {
protected:
    // Starts the observer and waits until its loop sleeps towards its first tick.
    void startObserver() {
        observer = makeObserver();
        observer->start();
        // The first due time is the start uptime plus one interval, so a sleeper there shows that
        // startLoop has read the date and reached its wait.
        ASSERT_TRUE(clock->awaitSleeper(due)) << "the loop did not start";
    }
    // Moves the clock by by (one interval unless given) and waits until the observer sleeps again, its next
    // tick due at nextDue.
    void tick(std::optional<FakeObserverClock::Uptime> nextDue = std::nullopt,
              FakeObserverClock::Uptime by = VTROutlookObserverThread::kInterval) {
        // The advance wakes the sleeping loop for one tick; waiting for the next sleeper ensures
        // the pass has ended and its effects can be read.
        clock->advance(by);
        due = nextDue.value_or(due + VTROutlookObserverThread::kInterval);
        ASSERT_TRUE(clock->awaitSleeper(due)) << "the tick did not end";
    }

    FakeObserverClock::Uptime due = FakeObserverClock::kStartUptime + VTROutlookObserverThread::kInterval;
    VTROutlookObserverThreadPtr observer;
};

// One tick of a case: what the test changes before it, and what it must send.
struct ScriptedTick {
    // Runs on the test thread before the tick while the observer sleeps, so it never overlaps a
    // pass.
    std::function<void(testing::ScriptedObserverCalendar&)> change;
    std::vector<testing::RecordingMeetingUpdater::Request> requests = {};
    bool movesLastChecked = true;  // to the tick's own start; else it keeps its value
};

TEST_F(VTROutlookObserverThreadConcurrency, ScriptedTicks) {
    using Calendar = testing::ScriptedObserverCalendar;
    using Events = ObserverCalendar::Events;
    struct Case {
        const char* name;
        std::optional<Date> saved;  // under the key before the start
        std::vector<ScriptedTick> ticks;
    };
    const auto none = [](Calendar&) {};
    // The digit string is the meeting identifier the event's link carries; before each case the
    // links of the first three are rebuilt from id times 111.
    const EventPtr first = event(1, "111");
    const EventPtr second = event(2, "222");
    const EventPtr third = event(3, "333");
    const EventPtr failing = event(4, "444");
    const EventPtr ended = event(5, "555");
    // Ended an hour before the clock's start, so it is never updatable.
    setEnd(*ended, FakeObserverClock::kStartDate - hours(1));
    const EventPtr master = event(6, "666");
    // Carries the same digits as its master and reports itself an occurrence of it.
    const EventPtr occurrence = event(7, "666");
    occurrence->occurrence_ = FakeOutlookCalendarEvent::Answer<bool>::value(true);
    occurrence->master_ = FakeOutlookCalendarEvent::Answer<OutlookCalendarEventPtr>::value(master);
    const EventPtr noDigits = event(8, "");
    // A join link on the web host with no digits after it, so no meeting identifier can be read
    // from it.
    setLink(*noDigits, "", std::string("Join at https://") + kWebHost + "/join/soon");
    const EventPtr noId = event(9, "999");
    // An event whose identifier read is answered with no value.
    noId->id_ = FakeOutlookCalendarEvent::none<int64_t>();

    // A tick with movesLastChecked false is one whose pass met an unanswered read, found Outlook
    // in front, or did not run because Outlook was not running.
    const std::vector<Case> cases = {
        {"no saved date: queries from the start, ticks at 60 s and 120 s", std::nullopt, {{none}, {none}}},
        {"a saved date: queries from it",
         FakeObserverClock::kStartDate - hours(72),
         {{[&](Calendar& c) { c.setModified(answer({first})); }, {put("111", *first)}}}},
        {"Outlook in front: the pass skips and keeps the date until Outlook is behind",
         std::nullopt,
         {{[&](Calendar& c) {
               // Outlook in front: each pass still queries from the kept date but sends nothing,
               // until the pass with Outlook behind sends both events.
               c.setModified(answer({first, second}));
               c.setTopmost(true);
           },
           {},
           false},
          {none, {}, false},
          {none, {}, false},
          {[](Calendar& c) { c.setTopmost(false); }, {put("111", *first), put("222", *second)}}}},
        {"an event edited in two passes keeps its first identifier",
         std::nullopt,
         {{[&](Calendar& c) { c.setModified(answer({first})); }, {put("111", *first)}},
          {[&](Calendar&) { setLink(*first, "112", "Agenda, moved"); }, {put("112", *first)}},
          {[&](Calendar&) { setLink(*first, ""); }, {del("111")}}}},
        {"a link removed after an update deletes once",
         std::nullopt,
         {{[&](Calendar& c) { c.setModified(answer({first})); }, {put("111", *first)}},
          {[&](Calendar&) { setLink(*first, ""); }, {del("111")}},
          {none}}},
        {"a link removed from an event never updated: nothing", std::nullopt, {{[&](Calendar& c) {
             // The event has no link before its first pass, so no meeting is recorded and nothing
             // is deleted.
             setLink(*first, "");
             c.setModified(answer({first}));
         }}}},
        {"an ended event is never updated, but its meeting is deleted once its link goes",
         std::nullopt,
         {{[&](Calendar& c) {
               // ended comes first yet only first is sent; the next tick moves first's end to the
               // start date, so it is no longer updatable but stays recorded, and removing its
               // link then deletes 111.
               c.setModified(answer({ended, first}));
           },
           {put("111", *first)}},
          {[&](Calendar&) { setEnd(*first, FakeObserverClock::kStartDate); }},
          {[&](Calendar&) { setLink(*first, ""); }, {del("111")}}}},
        {"an occurrence whose master carries the link: nothing",
         std::nullopt,
         {{[&](Calendar& c) { c.setModified(answer({occurrence})); }},
          {[&](Calendar&) { setLink(*occurrence, ""); }}}},
        {"unreadable content deletes nothing",
         std::nullopt,
         {{[&](Calendar& c) { c.setModified(answer({first})); }, {put("111", *first)}},
          {[&](Calendar&) { first->content_ = FakeOutlookCalendarEvent::failed<std::string>(); }, {}, false},
          {[&](Calendar&) { first->content_ = FakeOutlookCalendarEvent::none<std::string>(); }},
          {[&](Calendar&) { setLink(*first, ""); }, {del("111")}}}},
        {"a marker without digits or an event without identifier is skipped",
         std::nullopt,
         {{[&](Calendar& c) {
               // noDigits and noId each pass without a request and without stopping the pass, so
               // second is still sent; removing noDigits's link later deletes nothing, since it
               // was never recorded.
               c.setModified(answer({noDigits, noId, second}));
           },
           {put("222", *second)}},
          {[&](Calendar&) { setLink(*noDigits, ""); }, {put("222", *second)}}}},
        {"a query without answer keeps the date, an empty answer moves it",
         std::nullopt,
         {{[](Calendar& c) { c.setModified(ObserverCalendar::Answer<Events>::noAnswer()); }, {}, false},
          {[](Calendar& c) { c.setModified(ObserverCalendar::Answer<Events>::value({})); }}}},
        {"Outlook silent at the third event: the first two are sent, and again in the next pass",
         std::nullopt,
         {{[&](Calendar& c) {
               *failing = FakeOutlookCalendarEvent();
               // A blank event whose identifier read fails, so the pass reports Outlook silent at
               // it after the first two were already sent.
               failing->id_ = FakeOutlookCalendarEvent::failed<int64_t>();
               c.setModified(answer({first, second, failing}));
           },
           {put("111", *first), put("222", *second)},
           false},
          {none, {put("111", *first), put("222", *second)}, false},
          {[&](Calendar& c) {
               // The third event now answers, so the pass completes and the date moves; all three
               // go out, because the date was kept through the two earlier ticks.
               c.setModified(answer({first, second, third}));
           },
           {put("111", *first), put("222", *second), put("333", *third)}}}},
        {"Outlook not running: no query and no pass counted",
         std::nullopt,
         {{[](Calendar& c) { c.setRunning(false); }, {}, false}, {[](Calendar& c) { c.setRunning(true); }}}},
    };

    for (const Case& scripted : cases) {
        SCOPED_TRACE(scripted.name);
        // Every case starts from fresh events, a fresh calendar, updater and clock.
        for (const EventPtr& fresh : {first, second, third}) {
            // Cases edit the shared events, so links and end times are rebuilt each time: id 2
            // gives 222, and every end lies a day after the start.
            setLink(*fresh, std::to_string(fresh->id_.optional().value_or(0) * 111));
            setEnd(*fresh, FakeObserverClock::kStartDate + hours(24));
        }
        setLink(*occurrence, "666");
        // A fresh clock restarts uptime at kStartUptime, which matches the reset due.
        clock = std::make_shared<FakeObserverClock>();
        calendar = std::make_shared<Calendar>();
        updater = std::make_shared<testing::RecordingMeetingUpdater>();
        due = FakeObserverClock::kStartUptime + VTROutlookObserverThread::kInterval;
        // Each case starts without a saved date unless it gives one.
        ASSERT_TRUE(defaults.remove(VTROutlookObserverThread::kLastCheckedTimeKey));
        if (scripted.saved) {
            saveDate(*scripted.saved);
        }
        startObserver();
        // startLoop takes the saved date, or else the fake clock's start date.
        EXPECT_EQ(observer->lastCheckedTime(), scripted.saved.value_or(FakeObserverClock::kStartDate));
        EXPECT_TRUE(calendar->modifiedQueries().empty()) << "a query before the first tick";

        size_t queries = 0;
        int32_t passes = 0;
        size_t sent = 0;
        for (size_t index = 0; index < scripted.ticks.size(); ++index) {
            SCOPED_TRACE("tick " + std::to_string(index + 1));
            const ScriptedTick& step = scripted.ticks[index];
            step.change(*calendar);
            // Read before the tick, because whether Outlook runs decides whether a query and a
            // counted pass are expected.
            const bool running = calendar->isOutlookRunning();
            const std::optional<Date> before = observer->lastCheckedTime();
            // The fake clock's date at the tick, which pollForChangedEvents takes as now and, on
            // success, as the new lastCheckedTime.
            const Date start = clock->now() + VTROutlookObserverThread::kInterval;
            tick();

            const std::vector<Date> asked = calendar->modifiedQueries();
            ASSERT_EQ(asked.size(), queries + (running ? 1 : 0));
            if (running) {
                // Each query starts from the date in force before the tick.
                EXPECT_EQ(asked.back(), before);
            }
            queries = asked.size();
            passes += running ? 1 : 0;
            EXPECT_EQ(observer->iteration(), passes);
            const std::vector<testing::RecordingMeetingUpdater::Request> requests = updater->requests();
            // Compares only the requests this tick added.
            EXPECT_EQ(std::vector<testing::RecordingMeetingUpdater::Request>(requests.begin() + sent,
                                                                             requests.end()),
                      step.requests);
            sent = requests.size();
            EXPECT_EQ(observer->lastCheckedTime(), step.movesLastChecked ? start : before);
        }
        // Releasing the observer joins its thread before the next case replaces clock and
        // calendar.
        observer.reset();
    }
}

TEST_F(VTROutlookObserverThreadConcurrency, MissedTicksAreSkippedNotRunInABurst) {
    startObserver();
    tick();
    // Stalled past two more due times: one late tick, then the next due time after the stall.
    const FakeObserverClock::Uptime stalled = FakeObserverClock::kStartUptime + seconds(320);
    tick(stalled + seconds(40), stalled - clock->uptime());
    // Two queries in all: the ordinary first tick and the single late one.
    EXPECT_EQ(calendar->modifiedQueries().size(), 2u);
    EXPECT_EQ(observer->iteration(), 2);
}

TEST_F(VTROutlookObserverThreadConcurrency, CancelWaitsForThePassAndSavesTheDateFromBeforeIt) {
    calendar->setModified(answer({event(1, "111")}));
    startObserver();
    // hold makes the calendar block inside the modified-events query, so the pass stays under way
    // with processingLock_ held.
    calendar->hold(true);
    clock->advance(VTROutlookObserverThread::kInterval);
    ASSERT_TRUE(calendar->awaitModifiedQueries(1));

    std::atomic<bool> returned{false};
    // cancel runs on another thread because it has to wait for the held pass.
    std::thread canceller([&] {
        observer->cancel(true);
        returned = true;
    });
    // cancel has marked the observer and woken the loop; it must still wait for the held pass.
    ASSERT_TRUE(clock->awaitWakes(1));
    EXPECT_FALSE(returned);
    // Releasing the query lets the pass finish and unlock, so cancel can return.
    calendar->hold(false);
    canceller.join();

    // cancel saved the date before the pass moved it, so the key holds the start date while
    // lastCheckedTime is one interval later.
    EXPECT_EQ(savedDate(), FakeObserverClock::kStartDate);
    EXPECT_EQ(observer->lastCheckedTime(),
              FakeObserverClock::kStartDate + VTROutlookObserverThread::kInterval);
    EXPECT_EQ(updater->requests().size(), 1u);
    // The loop ends without another pass, however far the clock goes.
    clock->advance(hours(1));
    observer.reset();
    EXPECT_EQ(calendar->modifiedQueries().size(), 1u);
    EXPECT_EQ(updater->requests().size(), 1u);
}

TEST_F(VTROutlookObserverThreadConcurrency, CancelBeforeTheFirstTickEndsTheThreadAtOnce) {
    struct Case {
        const char* name;
        bool save;
        std::optional<Date> expected;
    };
    const Date earlier = FakeObserverClock::kStartDate - hours(5);
    for (const Case& scripted : {Case{"cancel(YES) saves the date the loop started from", true, earlier},
                                 Case{"cancel(NO) removes the key", false, std::nullopt}}) {
        SCOPED_TRACE(scripted.name);
        saveDate(earlier);
        // Captures the log lines written from here through the release.
        core::AppLog::Capture log;
        startObserver();
        // Called while the loop sleeps towards its first tick; the flag and the wake end the loop
        // without a pass.
        observer->cancel(scripted.save);
        // cancel(true) writes back the loop's date, which is the saved one read at the start;
        // cancel(false) leaves no key.
        EXPECT_EQ(savedDate(), scripted.expected);
        // The release joins the thread, which no advance of the clock has to wake.
        observer.reset();
        EXPECT_TRUE(log.contains("Stopping observer thread"));
        EXPECT_TRUE(calendar->modifiedQueries().empty());
    }
}

TEST_F(VTROutlookObserverThreadConcurrency, ReleaseWithoutCancelStopsTheThreadAndKeepsTheKey) {
    const Date earlier = FakeObserverClock::kStartDate - hours(5);
    saveDate(earlier);
    startObserver();
    tick();
    ASSERT_EQ(observer->lastCheckedTime(),
              FakeObserverClock::kStartDate + VTROutlookObserverThread::kInterval);
    core::AppLog::Capture log;
    observer.reset();
    EXPECT_TRUE(log.contains("Stopping observer thread"));
    // The destructor sets the flag and wakes the loop but writes nothing, so the key still holds
    // the date from before the start.
    EXPECT_EQ(savedDate(), earlier);
    EXPECT_EQ(calendar->modifiedQueries().size(), 1u);
}

TEST_F(VTROutlookObserverThreadConcurrency, TheThreadSleepsWithTheTicksToleranceAsTimerSlack) {
    const std::chrono::nanoseconds mine = platform::threads::currentThreadTimerSlack();
    startObserver();
    // The fake clock records the timer slack of the thread sleeping on it; the test thread's own
    // slack must be unchanged.
    EXPECT_EQ(clock->sleeperTimerSlack(), VTROutlookObserverThread::kTolerance);
    tick();
    EXPECT_EQ(clock->sleeperTimerSlack(), VTROutlookObserverThread::kTolerance);
    EXPECT_EQ(platform::threads::currentThreadTimerSlack(), mine);
}

TEST_F(VTROutlookObserverThreadConcurrency, TheThreadCarriesItsName) {
    std::string name;
    // Records the name of the thread that calls isOutlookRunning, which here is loopBody;
    // answering false keeps the tick from querying.
    struct NamingCalendar : testing::ScriptedObserverCalendar {
        explicit NamingCalendar(std::string& name) : name_(name) {}
        bool isOutlookRunning() override {
            name_ = platform::threads::currentThreadSystemName();
            return false;
        }
        std::string& name_;
    };
    calendar = std::make_shared<NamingCalendar>(name);
    startObserver();
    tick();
    EXPECT_EQ(name, VTROutlookObserverThread::kThreadName);
}

}  // namespace
}  // namespace app::outlook
