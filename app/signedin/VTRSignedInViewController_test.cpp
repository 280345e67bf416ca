#include "app/signedin/VTRSignedInViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/outlook/JoinLinkMarker.h"
#include "app/outlook/testing/FakeObserverClock.h"
#include "app/outlook/testing/ScriptedObserverCalendar.h"
#include "app/popover/testing/FakePopoverHost.h"
#include "app/rest/testing/RestRig.h"
#include "app/signedin/testing/FakeOutlookEventWindow.h"
#include "app/signedin/testing/FakeSignedInView.h"
#include "app/signedin/testing/RecordingAlerts.h"

namespace app::signedin {
namespace {

using core::AppLog;
using outlook::VTROutlookEvent;
using outlook::VTROutlookEventPtr;
using outlook::VTROutlookObserverThread;
using popover::testing::FakePopoverHost;
using rest::testing::RestRig;
using testing::FakeOutlookEventWindow;
using testing::FakeSignedInView;
using Controller = VTRSignedInViewController;

constexpr char kCreateLine[] = "POST /PLV/rest/v2/meetings";
constexpr char kSettingsLine[] = "GET /PLV/rest/v2/settings";
constexpr char kWindowWaitLine[] = "Wait until event window has finished loading";
constexpr char kContentWaitLine[] = "Wait until event window UI has finished loading";
constexpr char kAccountPage[] = "https://account.palvo.example/";

// An event from hoursFromNow for one hour, with a subject and a body: valid unless changed.
VTROutlookEventPtr eventAt(int hoursFromNow, const std::string& body = "Agenda") {
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const auto event = std::make_shared<VTROutlookEvent>();
    event->setSubject(std::string("Planning"));
    event->setStartDateTime(now + std::chrono::hours(hoursFromNow));
    event->setEndDateTime(now + std::chrono::hours(hoursFromNow + 1));
    event->setPlainTextBody(body);
    return event;
}

size_t linesEqual(const AppLog::Capture& capture, const std::string& line) {
    const std::vector<std::string> lines = capture.lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// A controller over fakes of its view, Outlook and the popup, with the REST client of the rig (the library
// not started: every request it sends is refused), recording alerts and opened pages, and real Outlook
// observers on a fake clock and a scripted calendar.
class SignedInViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override { rig.makeApi(); }

    void make() {
        auto view = std::make_unique<FakeSignedInView>();
        view_ = view.get();
        auto outlook = std::make_unique<FakeOutlookEventWindow>([this] { return rig.agent.loop.now(); });
        outlook_ = outlook.get();
        controller = std::make_unique<Controller>(
            std::move(view), host, rig.api, errors, rig.agent.loop, std::move(outlook),
            [this] {
                return VTROutlookObserverThread::createThread(clock, calendar, rig.defaults,
                                                              outlook::JoinLinkMarker(settings().webHost()));
            },
            settings(), [this](const std::string& address) { opened.push_back(address); });
        host.signedIn = controller.get();
    }
    core::ServiceSettings settings() const { return core::ServiceSettings::load(rig.defaults); }
    // Whether the observer's thread started: it waits for its first tick.
    bool observerStarted() {
        return clock->awaitSleeper(outlook::testing::FakeObserverClock::kStartUptime +
                                   VTROutlookObserverThread::kInterval);
    }
    bool dateSaved() const {
        return rig.defaults.object(VTROutlookObserverThread::kLastCheckedTimeKey).has_value();
    }

    RestRig rig;
    testing::RecordingAlerts alerts;
    api::VTRErrors errors{alerts, kAccountPage};
    FakePopoverHost host;
    std::shared_ptr<outlook::testing::FakeObserverClock> clock =
        std::make_shared<outlook::testing::FakeObserverClock>();
    std::shared_ptr<outlook::testing::ScriptedObserverCalendar> calendar =
        std::make_shared<outlook::testing::ScriptedObserverCalendar>();
    std::vector<std::string> opened;
    FakeSignedInView* view_ = nullptr;           // owned by the controller
    FakeOutlookEventWindow* outlook_ = nullptr;  // owned by the controller
    std::unique_ptr<Controller> controller;      // last: goes first
};

TEST_F(SignedInViewControllerTest, RecognisesTheServicesJoinLinksInBodyOrLocation) {
    make();
    const core::ServiceSettings hosts = settings();
    const std::string web = "https://" + hosts.webHost() + "/join/123456789";
    const std::string global = "https://" + hosts.globalWebHost() + "/join/123456789";
    const std::string shortLink = "https://" + hosts.shortLinkHost() + "/abc";
    std::string upper = web;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const struct {
        const char* name;
        std::optional<std::string> body;
        std::optional<std::string> location;
        bool contains;
    } cases[] = {
        {"web host in the body", "Join: " + web, std::nullopt, true},
        {"web host in the location", std::nullopt, web, true},
        {"global web host in the body", "Join: " + global, "Room 4", true},
        {"global web host in the location", "Agenda", global, true},
        {"short link in the body", shortLink, std::nullopt, true},
        {"short link in the location", "", shortLink, true},
        {"upper case", upper, upper, false},
        {"plain http", "http://" + hosts.webHost() + "/join/1", "http://" + hosts.shortLinkHost(), false},
        {"web host without /join", "https://" + hosts.webHost() + "/features", std::nullopt, false},
        {"neither body nor location", std::nullopt, std::nullopt, false},
        {"empty texts", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VTROutlookEvent event;
        event.setPlainTextBody(c.body);
        event.setLocation(c.location);
        EXPECT_EQ(controller->containsMeeting(event), c.contains);
    }
}

TEST_F(SignedInViewControllerTest, ShowingTheViewRefreshesButtonAndLabel) {
    make();
    const std::string link = "https://" + settings().webHost() + "/join/42";
    const struct {
        const char* name;
        bool accessibility;
        int foundFromLookUp;
        VTROutlookEventPtr event;
        const char* title;
        bool enabled;
        bool labelHidden;
        const char* label;  // when shown
        size_t lookUps;
    } cases[] = {
        {"accessibility off", false, 1, eventAt(1), Controller::kScheduleMeetingTitle, true, true, "", 0},
        {"no event window", true, FakeOutlookEventWindow::kNever, nullptr, Controller::kScheduleMeetingTitle,
         true, true, "", 1},
        {"window without a meeting", true, 1, eventAt(1), Controller::kAddMeetingTitle, true, false,
         Controller::kEventOpenLabel, 1},
        {"window with a meeting", true, 1, eventAt(1, "Join " + link), Controller::kAddMeetingTitle, false,
         false, Controller::kHasMeetingLabel, 1},
        {"window whose event cannot be read", true, 1, nullptr, Controller::kAddMeetingTitle, true, false,
         Controller::kEventOpenLabel, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *outlook_ = FakeOutlookEventWindow([this] { return rig.agent.loop.now(); });
        outlook_->accessibility = c.accessibility;
        outlook_->foundFromLookUp = c.foundFromLookUp;
        outlook_->events = {c.event};
        view_->label.clear();
        view_->labelHidden = !c.labelHidden;
        view_->enabled = !c.enabled;

        controller->viewWillAppear();
        EXPECT_EQ(view_->title, c.title);
        EXPECT_EQ(view_->enabled, c.enabled);
        EXPECT_EQ(view_->labelHidden, c.labelHidden);
        if (!c.labelHidden) {
            EXPECT_EQ(view_->label, c.label);
        }
        EXPECT_EQ(outlook_->lookUps.size(), c.lookUps);
        EXPECT_FALSE(controller->addMeetingInProgress());
        EXPECT_FALSE(view_->state);
        EXPECT_FALSE(view_->progressShown);
        EXPECT_EQ(outlook_->accessibilityRequests, 0);  // no prompt here
    }
}

TEST_F(SignedInViewControllerTest, ClicksThatSendNothing) {
    make();
    const struct {
        const char* name;
        bool pending;
        bool accessibility;
        VTROutlookEventPtr event;
        std::vector<std::string> alert;  // title and text; empty for none
        const char* line;                // empty for none
        size_t lookUps;
    } cases[] = {
        {"a create pending", true, true, eventAt(1), {}, "", 0},
        {"accessibility off",
         false,
         false,
         eventAt(1),
         {Controller::kAccessibilityOffTitle, Controller::kAccessibilityOffText},
         "Accessibility API is not enabled!",
         0},
        {"in the past",
         false,
         true,
         eventAt(-25),
         {"Oops \u2013 This meeting is scheduled in the past.", Controller::kChooseAnotherDateText},
         "Start and end date are in the past",
         1},
        {"end before start",
         false,
         true,
         [] {
             VTROutlookEventPtr event = eventAt(2);
             event->setEndDateTime(*event->startDateTime() - std::chrono::hours(1));
             return event;
         }(),
         {"Oops \u2013 The meeting start date is after the end date.", Controller::kChooseAnotherDateText},
         "End date is before start date",
         1},
        {"incomplete: no body",
         false,
         true,
         [] {
             VTROutlookEventPtr event = eventAt(1);
             event->setPlainTextBody(std::nullopt);
             return event;
         }(),
         {},
         "",
         1},
        {"incomplete: no end",
         false,
         true,
         [] {
             VTROutlookEventPtr event = eventAt(1);
             event->setEndDateTime(std::nullopt);
             return event;
         }(),
         {},
         "",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *outlook_ = FakeOutlookEventWindow();
        outlook_->accessibility = c.accessibility;
        outlook_->events = {c.event};
        alerts.alerts.clear();
        if (c.pending) {
            controller->startProgress();
        } else {
            controller->stopProgress();
        }
        // The button's own toggle, which the desktop's view undoes before the action.
        view_->state = c.pending;
        // A scripted click while the alert is open, whose loop serves it: the flow does not run again.
        alerts.whenShown = [&] { controller->performCreateMeetingClick(); };
        AppLog::Capture capture;

        controller->performCreateMeetingClick();
        alerts.whenShown = nullptr;
        EXPECT_EQ(view_->state, c.pending);
        EXPECT_EQ(controller->addMeetingInProgress(), c.pending);
        EXPECT_EQ(outlook_->lookUps.size(), c.lookUps);
        EXPECT_EQ(outlook_->accessibilityRequests, c.accessibility ? 0 : 1);
        if (c.alert.empty()) {
            EXPECT_TRUE(alerts.alerts.empty());
        } else {
            ASSERT_EQ(alerts.alerts.size(), 1u);
            EXPECT_EQ(alerts.alerts[0].title, c.alert[0]);
            EXPECT_EQ(alerts.alerts[0].text, c.alert[1]);
            EXPECT_EQ(alerts.alerts[0].buttons, std::vector<std::string>{"OK"});
        }
        if (*c.line != '\0') {
            EXPECT_EQ(linesEqual(capture, c.line), 1u);
        }
        EXPECT_TRUE(outlook_->pastes.empty());
        EXPECT_EQ(outlook_->newEvents, 0);
        // Nothing went to the agent: a create it refuses (the library is not started) would end in
        // failure at once.
        EXPECT_FALSE(capture.contains("API call failed"));
    }
}

TEST_F(SignedInViewControllerTest, SignInOutcomesSwitchTheViewAndTheOutlookObserver) {
    make();
    user::VTRUser user;
    user.setEmail(std::string("ada@example.com"));
    user.setOrganizerKey(std::string("key"));
    popover::PopoverView* const signedInView = controller.get();

    // A user: a new observer with the REST client, started, and this view for now and later.
    controller->onGetProUser(user, std::nullopt, true);
    ASSERT_NE(controller->outlookObserver(), nullptr);
    EXPECT_EQ(controller->outlookObserver()->api().get(),
              static_cast<outlook::MeetingUpdater*>(rig.api.get()));
    EXPECT_TRUE(observerStarted());
    EXPECT_EQ(host.futureViews, std::vector<popover::PopoverView*>{signedInView});
    EXPECT_TRUE(alerts.alerts.empty());

    // Quitting keeps the last check time; a second stop finds no observer.
    controller->stopThreadAndDoSaveLastPollDate(true);
    EXPECT_EQ(controller->outlookObserver(), nullptr);
    EXPECT_TRUE(dateSaved());
    controller->stopThreadAndDoSaveLastPollDate(false);
    EXPECT_TRUE(dateSaved());

    const struct {
        const char* name;
        bool silent;
        std::optional<api::VTRError> error;
        const char* alertTitle;  // empty for none
    } failures[] = {
        {"silent", true, api::VTRErrors::createErrorWithCode(api::VTRErrors::kAccessDenied), ""},
        {"not silent", false, api::VTRErrors::createErrorWithCode(api::VTRErrors::kAccessDenied),
         "Could not sign in."},
        {"not silent, no error", false, std::nullopt, "An error occurred."},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        controller->onGetProUser(user, std::nullopt, false);
        ASSERT_TRUE(observerStarted());
        rig.api->setVantorUser(user);
        alerts.alerts.clear();
        host.futureViews.clear();
        bool signedInAtAlert = false;
        alerts.whenShown = [&] { signedInAtAlert = rig.api->vantorUser().has_value(); };

        controller->onGetProUser(std::nullopt, c.error, c.silent);
        if (*c.alertTitle == '\0') {
            EXPECT_TRUE(alerts.alerts.empty());
        } else {
            ASSERT_EQ(alerts.alerts.size(), 1u);
            EXPECT_EQ(alerts.alerts[0].title, c.alertTitle);
            EXPECT_TRUE(signedInAtAlert);  // the alert comes before the sign-out
        }
        EXPECT_EQ(controller->outlookObserver(), nullptr);
        EXPECT_FALSE(dateSaved());  // stopped without keeping its time
        EXPECT_FALSE(rig.api->vantorUser());
        EXPECT_EQ(host.futureViews, std::vector<popover::PopoverView*>{host.startupView()});
        alerts.whenShown = nullptr;
    }
}

TEST_F(SignedInViewControllerTest, ClosingTheTeaserTakesItsHeightOffTheView) {
    make();
    host.visible = true;
    AppLog::Capture capture;
    controller->CloseImageClicked("<GtkButton: Close>");
    EXPECT_FALSE(view_->teaserShown);
    const popover::ViewFrame frame = controller->frame();
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 195);
    EXPECT_EQ(frame.width, 300);
    EXPECT_EQ(frame.height, 195);
    // Shown again, current only, so the popup takes the new size.
    EXPECT_EQ(host.currentViews, std::vector<popover::PopoverView*>{controller.get()});
    EXPECT_TRUE(host.futureViews.empty());
    EXPECT_EQ(linesEqual(capture, "Got it <GtkButton: Close>"), 1u);
    EXPECT_EQ(linesEqual(capture, "width: 300.000000, height: 300.000000"), 1u);
}

TEST_F(SignedInViewControllerTest, TheFeatureLinkOpensThePageOnTheWebHost) {
    make();
    controller->GetPluginClicked();
    EXPECT_EQ(opened, std::vector<std::string>{"https://" + settings().webHost() +
                                               "/features/quick-one-click-meetings"});
}

TEST_F(SignedInViewControllerTest, ScriptingSeesTheButtonAndClicksItOnlyWhenEnabled) {
    make();
    outlook_->accessibility = false;
    controller->viewWillAppear();
    EXPECT_EQ(controller->createMeetingButtonTitle(), Controller::kScheduleMeetingTitle);
    EXPECT_TRUE(controller->isCreateMeetingButtonEnabled());
    controller->performCreateMeetingClick();
    EXPECT_EQ(outlook_->accessibilityRequests, 1);

    view_->enabled = false;
    EXPECT_FALSE(controller->isCreateMeetingButtonEnabled());
    controller->performCreateMeetingClick();
    EXPECT_EQ(outlook_->accessibilityRequests, 1);
}

// Signed in through the meeting-service stand-in: creates reach it.
class SignedInCreateTest : public SignedInViewControllerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        ASSERT_TRUE(rig.signIn());
        ASSERT_EQ(rig.observer->outcomes.size(), 1u);
        ASSERT_TRUE(rig.observer->outcomes[0].user);
        make();
    }
    size_t creates() { return RestRig::countOf(rig.requestLines(), kCreateLine); }
    // Runs the loop until the create's outcome arrived: the progress mark went off or the waits began.
    bool awaitOutcome() {
        return rig.runUntil(
            [&] { return !controller->addMeetingInProgress() || controller->isWaitingForNewEvent(); });
    }
    // Creates for a new event whose window the third look-up finds, and lets the first look-up pass.
    void beginNewEventWaits() {
        outlook_->foundFromLookUp = 3;
        outlook_->events = {eventAt(0)};
        controller->createNewEvent();
        ASSERT_TRUE(awaitOutcome());
        ASSERT_TRUE(controller->isWaitingForNewEvent());
        rig.agent.loop.advance(Controller::kWaitInterval);
    }
    // Moves the fake clock on by the waits' interval until they end; false when they do not within 50.
    bool runWaits() {
        for (int step = 0; step < 50 && controller->isWaitingForNewEvent(); ++step) {
            rig.agent.loop.advance(Controller::kWaitInterval);
        }
        return !controller->isWaitingForNewEvent();
    }
};

TEST_F(SignedInCreateTest, AValidEventGetsTheMeetingsInvitation) {
    const struct {
        const char* name;
        VTROutlookEventPtr event;
    } cases[] = {
        {"ahead", eventAt(1)},
        {"recurring, in the past",
         [] {
             VTROutlookEventPtr event = eventAt(-25);
             event->setIsRecurring(true);
             return event;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *outlook_ = FakeOutlookEventWindow();
        outlook_->events = {c.event};
        host.futureViews.clear();
        const size_t before = creates();
        // Another event: the view shown for it offers the button again.
        view_->enabled = true;

        controller->performCreateMeetingClick();
        EXPECT_TRUE(controller->addMeetingInProgress());
        EXPECT_TRUE(view_->state && view_->progressShown);
        ASSERT_TRUE(awaitOutcome());

        EXPECT_EQ(creates(), before + 1);
        ASSERT_EQ(outlook_->pastes.size(), 1u);
        const std::string& joinLink = outlook_->pastes[0].joinLink;
        EXPECT_EQ(joinLink.rfind("https://" + settings().webHost() + "/join/", 0), 0u) << joinLink;
        EXPECT_NE(outlook_->pastes[0].invitation.find(joinLink), std::string::npos);
        EXPECT_EQ(host.futureViews, std::vector<popover::PopoverView*>{controller.get()});
        EXPECT_FALSE(view_->state || view_->progressShown);
        EXPECT_EQ(outlook_->newEvents, 0);
        EXPECT_TRUE(alerts.alerts.empty());
        // The event holds the meeting now: no second one for it.
        EXPECT_FALSE(view_->enabled);
        EXPECT_EQ(view_->label, Controller::kHasMeetingLabel);
        EXPECT_EQ(view_->title, Controller::kAddMeetingTitle);
        controller->performCreateMeetingClick();
        EXPECT_EQ(creates(), before + 1);
    }
}

TEST_F(SignedInCreateTest, AfterAPasteTheOpenPopupShowsTheEventHoldingTheMeeting) {
    outlook_->events = {eventAt(1)};
    host.visible = true;
    host.setCurrentPopoverView(controller.get());
    ASSERT_TRUE(view_->enabled);
    ASSERT_EQ(view_->label, Controller::kEventOpenLabel);

    // The paste makes the view current again while the popup is open: showing it reads the event, which
    // Outlook shows without the invitation until the key press has come through.
    controller->performCreateMeetingClick();
    ASSERT_TRUE(rig.runUntil([&] { return !outlook_->pastes.empty(); }));
    EXPECT_GT(host.currentViews.size(), 1u);
    EXPECT_FALSE(view_->enabled);
    EXPECT_EQ(view_->label, Controller::kHasMeetingLabel);
    EXPECT_FALSE(view_->labelHidden);

    controller->performCreateMeetingClick();
    EXPECT_EQ(creates(), 1u);
    // Shown again, the view reads Outlook again.
    outlook_->events = {eventAt(1, "https://" + settings().webHost() + "/join/123456789")};
    host.setCurrentPopoverView(controller.get());
    EXPECT_FALSE(view_->enabled);
}

TEST_F(SignedInCreateTest, TheEventHoldsItsMeetingOnlyOnceThePasteWentOut) {
    outlook_->events = {eventAt(1)};
    outlook_->pasteSent.reset();
    host.visible = true;
    host.setCurrentPopoverView(controller.get());
    controller->performCreateMeetingClick();
    ASSERT_TRUE(rig.runUntil([&] { return !outlook_->pastes.empty(); }));

    // The key press is still to come: the event shows as read, without a meeting, but neither a click nor
    // a showing of the view looks at Outlook or creates.
    EXPECT_EQ(view_->label, Controller::kEventOpenLabel);
    const size_t lookUps = outlook_->lookUps.size();
    controller->performCreateMeetingClick();
    EXPECT_TRUE(view_->state);
    host.setCurrentPopoverView(controller.get());
    EXPECT_EQ(outlook_->lookUps.size(), lookUps);
    EXPECT_EQ(creates(), 1u);

    // Given up, as when another application took the front: the view reads Outlook again and offers what
    // it finds (here no event window).
    outlook_->foundFromLookUp = FakeOutlookEventWindow::kNever;
    outlook_->pastes[0].done(false);
    EXPECT_EQ(outlook_->lookUps.size(), lookUps + 1);
    EXPECT_TRUE(view_->enabled);
    EXPECT_EQ(view_->title, Controller::kScheduleMeetingTitle);
    EXPECT_TRUE(view_->labelHidden);

    // The event in front again, its next paste goes out: the event holds its meeting.
    outlook_->foundFromLookUp = 1;
    host.setCurrentPopoverView(controller.get());
    EXPECT_EQ(view_->label, Controller::kEventOpenLabel);
    controller->performCreateMeetingClick();
    ASSERT_TRUE(rig.runUntil([&] { return outlook_->pastes.size() == 2; }));
    EXPECT_EQ(creates(), 2u);
    EXPECT_TRUE(view_->enabled);
    outlook_->pastes[1].done(true);
    EXPECT_FALSE(view_->enabled);
    EXPECT_EQ(view_->label, Controller::kHasMeetingLabel);
    EXPECT_FALSE(view_->labelHidden);
}

TEST_F(SignedInCreateTest, AServiceFailureClearsTheMarkAndShowsItsAlert) {
    outlook_->events = {eventAt(1)};
    rig.fail("POST", "/PLV/rest/v2/meetings", "server-error");
    // A scripted click while the alert is open, whose loop serves it: no second create, no second alert.
    alerts.whenShown = [&] {
        AppLog::Capture capture;
        controller->performCreateMeetingClick();
        EXPECT_EQ(linesEqual(capture, "Create clicked while an alert of the create flow is open: ignored"),
                  1u);
        EXPECT_FALSE(view_->state || view_->progressShown);
    };
    controller->performCreateMeetingClick();
    ASSERT_TRUE(awaitOutcome());
    alerts.whenShown = nullptr;
    EXPECT_EQ(creates(), 1u);
    EXPECT_FALSE(view_->state || view_->progressShown);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].title, "Unable to connect to Palvo.");
    EXPECT_EQ(alerts.alerts[0].text.rfind("Error code: 500. ", 0), 0u) << alerts.alerts[0].text;
    EXPECT_TRUE(outlook_->pastes.empty());
}

TEST_F(SignedInCreateTest, WithoutAReadableEventTheClickCreatesFirstAndOpensANewEvent) {
    const struct {
        const char* name;
        int foundFromLookUp;
        const char* line;  // empty for none
    } cases[] = {
        {"no event window", FakeOutlookEventWindow::kNever, ""},
        {"an event that cannot be read", 1, "Outlook event not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *outlook_ = FakeOutlookEventWindow();
        outlook_->foundFromLookUp = c.foundFromLookUp;
        outlook_->events = {nullptr};
        const size_t before = creates();
        AppLog::Capture capture;

        controller->performCreateMeetingClick();
        ASSERT_TRUE(awaitOutcome());
        EXPECT_EQ(creates(), before + 1);  // created before Outlook shows anything
        EXPECT_TRUE(controller->isWaitingForNewEvent());
        EXPECT_EQ(outlook_->newEvents, 1);
        if (*c.line != '\0') {
            EXPECT_EQ(linesEqual(capture, c.line), 1u);
        }
        ASSERT_TRUE(runWaits());
        EXPECT_FALSE(view_->state || view_->progressShown);
    }
}

TEST_F(SignedInCreateTest, NewEventWaitsLookAndReadHalfASecondApartThenPaste) {
    const struct {
        const char* name;
        int foundFromLookUp;
        std::vector<VTROutlookEventPtr> events;  // what the reads give in turn
        size_t lookUps;
        size_t reads;
        bool pasted;
    } cases[] = {
        {"at once", 1, {eventAt(0)}, 1, 1, true},
        {"window at the fifth look-up, event at the third read",
         5,
         {nullptr,
          [] {
              VTROutlookEventPtr event = eventAt(0);
              event->setSubject(std::nullopt);
              return event;
          }(),
          eventAt(0)},
         5,
         3,
         true},
        {"window at the last look-up", 21, {eventAt(0)}, 21, 1, true},
        {"window never: the reads go on", FakeOutlookEventWindow::kNever, {nullptr}, 21, 20, false},
        // The window found before the new event was asked for is forgotten: nothing goes into it.
        {"window never, an event open before readable",
         FakeOutlookEventWindow::kNever,
         {eventAt(0)},
         21,
         20,
         false},
        {"event never complete",
         1,
         {[] {
             VTROutlookEventPtr event = eventAt(0);
             event->setPlainTextBody(std::nullopt);
             return event;
         }()},
         1,
         20,
         false},
        {"event at the last read",
         1,
         {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, eventAt(0)},
         1,
         20,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *outlook_ = FakeOutlookEventWindow([this] { return rig.agent.loop.now(); });
        outlook_->foundFromLookUp = c.foundFromLookUp;
        outlook_->events = c.events;
        outlook_->windows = {{41, ":1.7", "/window/1"}, {41, ":1.7", "/window/2"}};
        host.futureViews.clear();
        const size_t before = creates();
        AppLog::Capture capture;

        controller->createNewEvent();
        ASSERT_TRUE(awaitOutcome());
        ASSERT_TRUE(runWaits());

        EXPECT_EQ(creates(), before + 1);
        EXPECT_EQ(outlook_->newEvents, 1);
        // Outlook's windows are taken before it opens the new event, and every look-up passes them over.
        EXPECT_EQ(outlook_->windowLists, std::vector<int>{0});
        EXPECT_EQ(outlook_->openBefore,
                  std::vector<OutlookEventWindow::Windows>(outlook_->lookUps.size(), outlook_->windows));
        ASSERT_EQ(outlook_->lookUps.size(), c.lookUps);
        ASSERT_EQ(outlook_->reads.size(), c.reads);
        EXPECT_EQ(linesEqual(capture, kWindowWaitLine), c.lookUps - 1);
        EXPECT_EQ(linesEqual(capture, kContentWaitLine), c.reads);
        // Every try half a second after the one before; the first read half a second after the last
        // look-up.
        std::vector<uint64_t> tries = outlook_->lookUps;
        tries.insert(tries.end(), outlook_->reads.begin(), outlook_->reads.end());
        for (size_t i = 1; i < tries.size(); ++i) {
            EXPECT_EQ(tries[i] - tries[i - 1], 500000u) << "try " << i;
        }
        EXPECT_EQ(outlook_->pastes.size(), c.pasted ? 1u : 0u);
        EXPECT_EQ(host.futureViews.size(), c.pasted ? 2u : 1u);
        EXPECT_EQ(host.futureViews[0], controller.get());
        EXPECT_FALSE(view_->state || view_->progressShown);
        EXPECT_TRUE(alerts.alerts.empty());
        EXPECT_FALSE(rig.agent.loop.deadline());  // no timer left
    }
}

TEST_F(SignedInCreateTest, ASignOutDuringTheNewEventWaitsEndsThemWithoutAPaste) {
    beginNewEventWaits();
    if (HasFatalFailure()) {
        return;
    }
    const size_t lookUps = outlook_->lookUps.size();

    AppLog::Capture capture;
    rig.api->signOut();
    rig.agent.loop.advance(Controller::kWaitInterval);
    EXPECT_FALSE(controller->isWaitingForNewEvent());
    EXPECT_EQ(outlook_->lookUps.size(), lookUps);
    EXPECT_TRUE(outlook_->reads.empty());
    EXPECT_TRUE(outlook_->pastes.empty());
    EXPECT_FALSE(view_->state || view_->progressShown);
    EXPECT_EQ(
        linesEqual(capture, "Signed out while the meeting was being made: its invitation is not pasted"), 1u);
}

// The user leaves while a request of the create is out: signs out (in Preferences), or signs out and
// another account is signed in. The create ends where it is, as the new-event waits end: no follow-up
// request that could start a sign-in, no view shown for it, no new event opened, nothing pasted, no alert.
struct UserLeftCase {
    const char* name;
    bool newEvent;        // "Schedule Meeting": no event open
    const char* method;   // the request the user leaves during
    const char* path;     //
    bool anotherAccount;  // another account signed in after the sign-out
};

void PrintTo(const UserLeftCase& c, std::ostream* out) {
    *out << c.name;
}

class SignedInUserLeftTest : public SignedInCreateTest, public ::testing::WithParamInterface<UserLeftCase> {};

TEST_P(SignedInUserLeftTest, AUserWhoLeftWhileARequestWasOutGetsNothingOfTheCreate) {
    const UserLeftCase& c = GetParam();
    if (!c.newEvent) {
        outlook_->events = {eventAt(1)};
    }
    const size_t signIns = rig.oauth->addresses.size();
    const std::string held = std::string(c.method) + " " + c.path;
    rig.fail(c.method, c.path, "hold");

    controller->performCreateMeetingClick();
    // The settings request goes from the loop, once it has the create answer.
    if (std::string(c.method) == "GET") {
        ASSERT_TRUE(rig.runUntil([&] { return RestRig::countOf(rig.requestLines(), held) == 1; }));
    } else {
        ASSERT_TRUE(rig.waitForRequest(held));
    }
    AppLog::Capture capture;
    rig.api->signOut();
    if (c.anotherAccount) {
        user::VTRUser other;
        other.setEmail(std::string("someone.else@palvo.example"));
        rig.api->setVantorUser(other);
    }
    const size_t settingsRequests = RestRig::countOf(rig.requestLines(), kSettingsLine);
    ASSERT_TRUE(rig.agent.service().control("POST", "/_standin/release"));
    // Until the create has ended, or a sign-in has started, which nobody here walks.
    ASSERT_TRUE(rig.runUntil(
        [&] { return !controller->addMeetingInProgress() || rig.oauth->addresses.size() > signIns; }));

    EXPECT_FALSE(controller->isWaitingForNewEvent());
    EXPECT_FALSE(view_->state || view_->progressShown);
    EXPECT_TRUE(host.futureViews.empty());
    EXPECT_EQ(outlook_->newEvents, 0);
    EXPECT_TRUE(outlook_->pastes.empty());
    EXPECT_TRUE(alerts.alerts.empty());
    // No settings request after the answer, so no sign-in of its own.
    EXPECT_EQ(RestRig::countOf(rig.requestLines(), kSettingsLine), settingsRequests);
    rig.agent.loop.advance(Controller::kWaitInterval);
    EXPECT_EQ(rig.oauth->addresses.size(), signIns);
    EXPECT_EQ(
        linesEqual(capture, "Signed out while the meeting was being made: its invitation is not pasted"), 1u);
}

constexpr char kMeetingsPath[] = "/PLV/rest/v2/meetings";
constexpr char kSettingsPath[] = "/PLV/rest/v2/settings";

INSTANTIATE_TEST_SUITE_P(
    Table, SignedInUserLeftTest,
    ::testing::Values(
        UserLeftCase{"Add Meeting, create out, signed out", false, "POST", kMeetingsPath, false},
        UserLeftCase{"Add Meeting, create out, another account", false, "POST", kMeetingsPath, true},
        UserLeftCase{"Add Meeting, settings out, signed out", false, "GET", kSettingsPath, false},
        UserLeftCase{"Schedule Meeting, create out, signed out", true, "POST", kMeetingsPath, false},
        UserLeftCase{"Schedule Meeting, create out, another account", true, "POST", kMeetingsPath, true},
        UserLeftCase{"Schedule Meeting, settings out, another account", true, "GET", kSettingsPath, true}));

TEST_F(SignedInCreateTest, ShowingTheViewWhileACreateIsUnderWayLeavesItAsTheCreateLeftIt) {
    // Clicks on a valid event, with the service answering the create as armed.
    const auto click = [&](const char* failure) {
        outlook_->events = {eventAt(1)};
        if (failure != nullptr) {
            rig.fail("POST", "/PLV/rest/v2/meetings", failure);
        }
        controller->performCreateMeetingClick();
    };
    const auto answered = [&] { ASSERT_TRUE(awaitOutcome()); };
    const struct {
        const char* name;
        std::function<void()> reach;  // starts a create and brings it to the step the view is shown in
        std::function<void()> end;    // lets the create end
        bool closedBeforeTheEnd;      // the popup closes before the create ends
        size_t refreshesAtTheEnd;     // look-ups for the event window in front once the create ended
        bool pasted;
    } cases[] = {
        {"the request out, then the paste", [&] { click(nullptr); }, answered, false, 0, true},
        {"the request out, then a failure", [&] { click("server-error"); }, answered, false, 1, false},
        {"the request out, the popup closed before a failure", [&] { click("server-error"); }, answered, true,
         0, false},
        {"the new-event waits, then the paste", [&] { beginNewEventWaits(); },
         [&] { ASSERT_TRUE(runWaits()); }, false, 0, true},
        {"the new-event waits, no event coming",
         [&] {
             outlook_->foundFromLookUp = FakeOutlookEventWindow::kNever;
             controller->createNewEvent();
             ASSERT_TRUE(awaitOutcome());
             ASSERT_TRUE(controller->isWaitingForNewEvent());
         },
         [&] { ASSERT_TRUE(runWaits()); }, false, 1, false},
        {"the paste's key press to come, then given up",
         [&] {
             outlook_->pasteSent.reset();
             click(nullptr);
             ASSERT_TRUE(rig.runUntil([&] { return !outlook_->pastes.empty(); }));
         },
         [&] { outlook_->pastes[0].done(false); }, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *outlook_ = FakeOutlookEventWindow([this] { return rig.agent.loop.now(); });
        alerts.alerts.clear();
        host.visible = true;
        host.setCurrentPopoverView(controller.get());
        const size_t before = creates();
        c.reach();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(controller->addMeetingInProgress());
        ASSERT_TRUE(view_->state && view_->progressShown);
        const FakeSignedInView left = *view_;
        const size_t lookUps = outlook_->lookUps.size();

        // Opened again from the tray, or its window of its own activated: the view stays as the create left
        // it, and Outlook is not looked at.
        host.setCurrentPopoverView(controller.get());
        controller->viewDidBecomeActive();
        EXPECT_TRUE(view_->state && view_->progressShown);
        EXPECT_EQ(view_->title, left.title);
        EXPECT_EQ(view_->enabled, left.enabled);
        EXPECT_EQ(view_->label, left.label);
        EXPECT_EQ(view_->labelHidden, left.labelHidden);
        EXPECT_EQ(outlook_->lookUps.size(), lookUps);
        // A click, where the view offers it, is ignored: the agent serves one create at a time.
        controller->performCreateMeetingClick();
        EXPECT_TRUE(view_->state);
        EXPECT_EQ(outlook_->lookUps.size(), lookUps);

        if (c.closedBeforeTheEnd) {
            host.closePopover();
        }
        // Plain look-ups only: the waits look for a new window.
        const size_t refreshes = outlook_->lookUps.size() - outlook_->openBefore.size();
        c.end();
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_FALSE(controller->addMeetingInProgress());
        EXPECT_FALSE(view_->state || view_->progressShown);
        EXPECT_EQ(outlook_->lookUps.size() - outlook_->openBefore.size(), refreshes + c.refreshesAtTheEnd);
        EXPECT_EQ(outlook_->pastes.size(), c.pasted ? 1u : 0u);
        if (c.pasted && outlook_->pasteSent == true) {
            EXPECT_EQ(view_->label, Controller::kHasMeetingLabel);
            EXPECT_FALSE(view_->enabled);
        }
        EXPECT_EQ(creates(), before + 1);
    }
}

TEST_F(SignedInCreateTest, TheWindowsActivationLeavesACreateUnderWayInProgress) {
    // A create request out, then the new-event waits: the window of its own becomes active meanwhile.
    outlook_->events = {eventAt(1)};
    outlook_->foundFromLookUp = FakeOutlookEventWindow::kNever;
    controller->performCreateMeetingClick();
    ASSERT_TRUE(controller->addMeetingInProgress());
    // A refresh would enable the button for the event window it does not find.
    view_->enabled = false;
    controller->viewDidBecomeActive();
    EXPECT_TRUE(controller->addMeetingInProgress());
    EXPECT_TRUE(view_->state && view_->progressShown);
    EXPECT_FALSE(view_->enabled);
    EXPECT_EQ(outlook_->lookUps.size(), 1u);

    ASSERT_TRUE(awaitOutcome());
    ASSERT_TRUE(controller->isWaitingForNewEvent());
    ASSERT_TRUE(view_->state);
    controller->viewDidBecomeActive();
    EXPECT_TRUE(view_->state && view_->progressShown);
    EXPECT_FALSE(view_->enabled);
    ASSERT_TRUE(runWaits());

    // Once the create has ended, an activation shows the view anew.
    const size_t lookUps = outlook_->lookUps.size();
    controller->viewDidBecomeActive();
    EXPECT_EQ(outlook_->lookUps.size(), lookUps + 1);
    EXPECT_TRUE(view_->enabled);
    EXPECT_FALSE(view_->state || view_->progressShown);
}

TEST_F(SignedInCreateTest, FailuresOfCodeTwoSignInAgainOthersShowTheirAlert) {
    const struct {
        int code;
        const char* title;
    } alerting[] = {
        {api::VTRErrors::kGeneralError, "Unable to connect to Palvo."},
        {api::VTRErrors::kAccessDenied, "Could not sign in."},
        {api::VTRErrors::kPermissionError,
         "Palvo Scheduler needs your permission to complete the sign-in process."},
    };
    for (const auto& c : alerting) {
        SCOPED_TRACE(c.code);
        alerts.alerts.clear();
        controller->startProgress();
        controller->onFail(api::VTRErrors::createErrorWithCode(c.code));
        EXPECT_FALSE(controller->addMeetingInProgress());
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].title, c.title);
        EXPECT_TRUE(rig.api->vantorUser());
    }

    alerts.alerts.clear();
    const size_t signIns = rig.oauth->addresses.size();
    controller->startProgress();
    controller->onFail(api::VTRErrors::createErrorWithCode(api::VTRErrors::kNoResponse));
    EXPECT_FALSE(controller->addMeetingInProgress());
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_FALSE(rig.api->vantorUser());  // signed out
    EXPECT_FALSE(rig.agent.keychain.isAuthDataAvailable());
    // The new sign-in needs the user: it reaches the sign-in controller.
    EXPECT_TRUE(rig.runUntil([&] { return rig.oauth->addresses.size() > signIns; }));
}

}  // namespace
}  // namespace app::signedin
