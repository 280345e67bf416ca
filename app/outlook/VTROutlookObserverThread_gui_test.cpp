// The observer against the stand-in Outlook through the real scripting facade and window list, with the
// fake clock driving its ticks and the recording updater in place of the meeting service: updates and
// deletions from the stand-in's calendar, a pass skipped while the stand-in is in front, held answers,
// and the stand-in ending in the middle of a pass.
#include "app/outlook/VTROutlookObserverThread.h"

#include "app/outlook/ScriptingObserverCalendar.h"
#include "app/outlook/VTROutlookController.h"
#include "app/outlook/testing/FakeObserverClock.h"
#include "app/outlook/testing/OutlookDesktopTest.h"
#include "app/outlook/testing/RecordingMeetingUpdater.h"
#include "platform/mainloop/ManualMainLoop.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace app::outlook {
namespace {

using Date = user::Date;
using Request = testing::RecordingMeetingUpdater::Request;
using std::chrono::hours;
using std::chrono::milliseconds;

constexpr char kWebHost[] = "www.palvo.example";

class VTROutlookObserverThreadGuiTest : public testing::OutlookDesktopTest {
protected:
    void SetUp() override {
        testing::OutlookDesktopTest::SetUp();
        putOtherWindowInFront();
        observer = VTROutlookObserverThread::createThread(
            clock, std::make_shared<ScriptingObserverCalendar>(mainLoop),
            platform::defaults::UserDefaults({}), JoinLinkMarker(kWebHost));
        observer->setApi(updater);
        observer->start();
        ASSERT_TRUE(clock->awaitSleeper(due)) << "the loop did not start";
    }
    void TearDown() override {
        observer.reset();
        testing::OutlookDesktopTest::TearDown();
    }

    // An event of the organiser for tomorrow, modified at the fake clock's now, whose content carries the
    // join link of meetingId; its Id.
    int64_t addEvent(platform::desktop::testing::StandInControl& to, const std::string& subject,
                     const std::string& meetingId) {
        return to.addEvent({{"subject", subject},
                            {"organizer", std::string(kOrganizer)},
                            {"start", millisecondsOf(now + hours(24))},
                            {"end", millisecondsOf(now + hours(25))},
                            {"modified", millisecondsOf(clock->now())},
                            {"content", "Agenda\nhttps://" + std::string(kWebHost) + "/join/" + meetingId}});
    }
    // The update the observer must send for the stand-in's event.
    static Request put(int64_t event, const std::string& meetingId) {
        const auto found = VTROutlookController::getEventById(event);
        EXPECT_TRUE(found.hasValue());
        const auto record = VTROutlookController::convertToVTROutlookEvent(**found);
        EXPECT_TRUE(record.hasValue());
        return {"PUT", meetingId, (*record)->requestData()};
    }
    // Starts a window of another application and waits until it is in front of the stand-in's.
    void putOtherWindowInFront() {
        ASSERT_GE(desktop.startOtherWindow({"--title", "Other App"}), 0) << desktop.diagnostics();
        ASSERT_TRUE(eventually([&] { return !outlookInFront(); }));
    }
    bool outlookInFront() { return VTROutlookEventWindowController(mainLoop).isOutlookTopmost(); }
    // Moves the clock one interval and waits until the tick has ended.
    void tick() {
        clock->advance(VTROutlookObserverThread::kInterval);
        due += VTROutlookObserverThread::kInterval;
        ASSERT_TRUE(clock->awaitSleeper(due)) << "the tick did not end";
    }

    const Date now = std::chrono::time_point_cast<milliseconds>(std::chrono::system_clock::now());
    platform::testing::FakeTree tree;
    platform::prefs::ScopedPrefsFolders folders{{tree.path("user"), tree.path("system"), "host1"}};
    platform::mainloop::ManualMainLoop mainLoop;
    std::shared_ptr<testing::FakeObserverClock> clock = std::make_shared<testing::FakeObserverClock>(now);
    std::shared_ptr<testing::RecordingMeetingUpdater> updater =
        std::make_shared<testing::RecordingMeetingUpdater>();
    testing::FakeObserverClock::Uptime due =
        testing::FakeObserverClock::kStartUptime + VTROutlookObserverThread::kInterval;
    VTROutlookObserverThreadPtr observer;
};

TEST_F(VTROutlookObserverThreadGuiTest, EditedEventsUpdateAndARemovedLinkDeletes) {
    const int64_t review = addEvent(*control, "Review", "111");
    const int64_t planning = addEvent(*control, "Planning", "222");
    control->addEvent({{"subject", std::string("Lunch")},
                       {"organizer", std::string(kOrganizer)},
                       {"content", std::string("No meeting")}});
    control->addEvent({{"subject", std::string("Before the start")},
                       {"organizer", std::string(kOrganizer)},
                       {"modified", millisecondsOf(now - hours(1))},
                       {"content", "https://" + std::string(kWebHost) + "/join/333"}});
    tick();
    EXPECT_EQ(updater->requests(), (std::vector<Request>{put(review, "111"), put(planning, "222")}));

    control->changeEvent(
        review, {{"content", std::string("Agenda only")}, {"modified", millisecondsOf(clock->now())}});
    tick();
    const std::vector<Request> requests = updater->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back(), (Request{"DELETE", "111", nullptr}));
}

TEST_F(VTROutlookObserverThreadGuiTest, AnEventOutsideTheCalendarsYearsStopsNoPass) {
    const int64_t far = addEvent(*control, "Far", "111");
    // 10000-01-01T00:00:00Z: Outlook answers a time no calendar date names, which the event then lacks.
    control->changeEvent(far,
                         {{"end", int64_t{253402300800000}}, {"modified", millisecondsOf(clock->now())}});
    const int64_t review = addEvent(*control, "Review", "222");
    tick();
    EXPECT_EQ(updater->requests(), (std::vector<Request>{put(far, "111"), put(review, "222")}));
    // The pass completed: the next one starts from its start, and the event comes again only when edited.
    EXPECT_EQ(observer->lastCheckedTime(), now + VTROutlookObserverThread::kInterval);
    tick();
    EXPECT_EQ(updater->requests().size(), 2u);
}

TEST_F(VTROutlookObserverThreadGuiTest, ThePassSkipsWhileTheStandInIsInFront) {
    addEvent(*control, "Review", "111");
    control->presentWindow(0);
    ASSERT_TRUE(eventually([&] { return outlookInFront(); }));
    tick();
    EXPECT_TRUE(updater->requests().empty());
    EXPECT_EQ(observer->lastCheckedTime(), now);
}

TEST_F(VTROutlookObserverThreadGuiTest, HeldAnswersKeepTheLastCheckedTime) {
    addEvent(*control, "Review", "111");
    control->holdAnswers(true);
    // The facade's calls give up after their time-out; the fake clock has no say in that.
    tick();
    EXPECT_TRUE(updater->requests().empty());
    EXPECT_EQ(observer->lastCheckedTime(), now);
    control->holdAnswers(false);
}

TEST_F(VTROutlookObserverThreadGuiTest, TheStandInEndingMidPassIsHandledAfterItsRestart) {
    addEvent(*control, "Review", "111");
    addEvent(*control, "Planning", "222");
    // The query takes three answers (the account, its address, the filter); the stand-in ends while the
    // first event is read.
    control->exitAfterAnswers(5);
    tick();
    EXPECT_TRUE(updater->requests().empty());
    EXPECT_EQ(observer->lastCheckedTime(), now);

    const int restarted = desktop.startStandIn();
    ASSERT_GT(restarted, 0) << desktop.diagnostics();
    putOtherWindowInFront();
    platform::desktop::testing::StandInControl again(desktop.standInBusName(restarted));
    const int64_t review = addEvent(again, "Review", "111");
    // The restarted stand-in waited in the queue of Outlook's name: it serves the scripting interface once
    // the ended one has let the name go.
    ASSERT_TRUE(eventually([&] { return VTROutlookController::getEventById(review).hasValue(); }));
    tick();
    EXPECT_EQ(updater->requests(), std::vector<Request>{put(review, "111")});
}

}  // namespace
}  // namespace app::outlook
