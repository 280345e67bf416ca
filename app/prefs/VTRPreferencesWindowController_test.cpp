// The preferences window's logic without its window: the signed-in line, the autostart entry behind the
// check box, and signing in and out through the REST client against the meeting-service stand-in.
#include "app/prefs/VTRPreferencesWindowController.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/outlook/JoinLinkMarker.h"
#include "app/outlook/testing/FakeObserverClock.h"
#include "app/outlook/testing/ScriptedObserverCalendar.h"
#include "app/popover/testing/FakePopoverHost.h"
#include "app/rest/testing/RestRig.h"
#include "app/signedin/VTRSignedInViewController.h"
#include "app/signedin/testing/FakeOutlookEventWindow.h"
#include "app/signedin/testing/FakeSignedInView.h"
#include "platform/process/ExecutablePath.h"
#include "tests/support/TemporaryFiles.h"

namespace app::prefs {
namespace {

using core::AppLog;

// The exact lines setAutoStartupEnabled logs before adding or removing the entry.
constexpr char kAddingLine[] = "Adding auto startup item";
constexpr char kRemovingLine[] = "Removing auto startup item";

// An empty address is treated like no address: the short line and the empty range {0, 0}.
TEST(VTRPreferencesWindowController, SignedInLineSetsTheAddressInBold) {
    const struct {
        const char* what;
        std::optional<std::string> address;
        std::string line;
        unsigned first;  // bytes
        unsigned end;    // bytes
    } cases[] = {
        {"address", "ada@palvo.example", "You're signed in as ada@palvo.example.", 20, 37},
        {"non-ASCII address", "jürgen@exämple.de", "You're signed in as jürgen@exämple.de.", 20, 39},
        {"markup in the address", "<b>x</b>&amp;@example.org",
         "You're signed in as <b>x</b>&amp;@example.org.", 20, 45},
        {"empty address", "", "You're signed in.", 0, 0},
        {"no address", std::nullopt, "You're signed in.", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // signedInLine is static, so this runs without a window or a display.
        const auto [line, bold] = VTRPreferencesWindowController::signedInLine(c.address);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(bold.first, c.first);
        EXPECT_EQ(bold.second, c.end);
        // The range must pick out exactly the address; skipped for the two cases whose range is
        // {0, 0}.
        if (c.address && !c.address->empty()) {
            EXPECT_EQ(line.substr(bold.first, bold.second - bold.first), *c.address);
        }
    }
}

// A configuration folder of the test's own as XDG_CONFIG_HOME while alive.
class PrefsConfigHome {
public:
    PrefsConfigHome() {
        // The old value is kept so the destructor can restore it; setenv with 1 overwrites any
        // value.
        EXPECT_TRUE(qdtest::makeTemporaryFolder("prefs", root_));
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            old_ = old;
        }
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~PrefsConfigHome() {
        // Restores or unsets the variable so later tests see the environment they had.
        if (old_) {
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        qdtest::removeTemporaryFolder(root_);
    }
    // The per-user autostart folder lies under the configuration folder, as the XDG autostart
    // rules place it.
    std::string entryPath() const { return root_ + "/autostart/palvo-scheduler.desktop"; }

private:
    std::string root_;
    std::optional<std::string> old_;
};

TEST(VTRPreferencesWindowController, CheckBoxAddsOrRemovesTheEntryOnlyWhenItChangesSomething) {
    constexpr char kOtherEntry[] = "[Desktop Entry]\nType=Application\nName=Palvo Scheduler\nExec=/opt/old\n";
    // An entry with Hidden=true counts as no entry: ticking adds one over it, unticking leaves it
    // alone.
    constexpr char kHiddenEntry[] =
        "[Desktop Entry]\nType=Application\nName=Palvo Scheduler\nExec=/opt/old\nHidden=true\n";
    const struct {
        const char* what;
        std::optional<std::string> entry;  // before; none: no file
        bool tick;
        const char* line;  // logged; nullptr: none
        bool enabledAfter;
        bool entryKept;  // the file before is still there, unchanged
    } cases[] = {
        {"tick without entry", std::nullopt, true, kAddingLine, true, false},
        {"tick with entry", std::string(kOtherEntry), true, nullptr, true, true},
        {"untick with entry", std::string(kOtherEntry), false, kRemovingLine, false, false},
        {"untick without entry", std::nullopt, false, nullptr, false, false},
        {"tick with hidden entry", std::string(kHiddenEntry), true, kAddingLine, true, false},
        {"untick with hidden entry", std::string(kHiddenEntry), false, nullptr, false, true},
    };
    // One byte beyond PATH_MAX; readExecutablePath returns 0 on success, and the path is what a
    // new entry's Exec must hold.
    std::vector<char> program(PATH_MAX + 1);
    ASSERT_EQ(platform::process::readExecutablePath(program.data(), program.size()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh configuration folder per case, so no case sees another's entry; it is removed at
        // the end of each iteration.
        PrefsConfigHome home;
        if (c.entry) {
            std::filesystem::create_directories(std::filesystem::path(home.entryPath()).parent_path());
            ASSERT_TRUE(qdtest::writeTextFile(home.entryPath(), *c.entry));
        }
        popover::testing::FakePopoverHost popover;
        // An empty client source: the check box's action works without a REST client.
        VTRPreferencesWindowController preferences(popover, {});
        // Capture starts after construction, so only the action's own lines count.
        AppLog::Capture log;

        preferences.startupCheckbox(c.tick);

        const std::vector<std::string> expected =
            c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        EXPECT_EQ(log.lines(), expected);
        EXPECT_EQ(preferences.autoStartupEnabled(), c.enabledAfter);
        std::string text;
        const bool present = qdtest::readTextFile(home.entryPath(), text);
        if (c.entryKept) {
            EXPECT_EQ(text, *c.entry);
        } else if (c.enabledAfter) {
            // A new entry runs this program, with its path in quotes on the Exec line.
            EXPECT_NE(text.find(std::string("Exec=\"") + program.data() + "\"\n"), std::string::npos) << text;
        } else {
            // Neither kept nor enabled means the file is gone or was never made.
            EXPECT_FALSE(present);
        }
    }
}

// The library against the stand-in, and the window over its REST client.
class VTRPreferencesWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig_.start());
        // Gives the host the window under test.
        popover_.preferences = &preferences_;
    }

    rest::testing::RestRig rig_;
    popover::testing::FakePopoverHost popover_;
    VTRPreferencesWindowController preferences_{popover_, [this] { return rig_.api.get(); }};
};

TEST_F(VTRPreferencesWindowControllerTest, SignedInStateFollowsTheRestClientsUser) {
    preferences_.updateSignedInState();
    EXPECT_FALSE(preferences_.signedIn());
    EXPECT_FALSE(preferences_.getUser());

    ASSERT_TRUE(rig_.signIn());
    ASSERT_TRUE(rig_.api->vantorUser());
    // signedIn() reports what the window shows, not the client's state, until updateUI or
    // updateSignedInState reads the client again.
    EXPECT_FALSE(preferences_.signedIn());  // until told
    preferences_.updateUI();
    EXPECT_TRUE(preferences_.signedIn());
    EXPECT_EQ(preferences_.getUser(), rig_.api->vantorUser());

    // A source that returns null is treated as signed out.
    VTRPreferencesWindowController withoutClient(popover_, [] { return nullptr; });
    withoutClient.updateSignedInState();
    EXPECT_FALSE(withoutClient.signedIn());
}

// Answers every alert with its first button and opens no address, so error handling never waits on
// a user.
class PrefsSilentAlerts : public api::AlertPresenter {
public:
    int runModal(const api::Alert&) override { return kFirstButton; }
    void openURL(const std::string&) override {}
};

TEST_F(VTRPreferencesWindowControllerTest, SignOutStopsTheObserverWithoutItsTimeAndShowsTheStartView) {
    ASSERT_TRUE(rig_.signIn());
    // The popup's signed-in view, with a running Outlook observer on a clock of the test's own.
    PrefsSilentAlerts alerts;
    api::VTRErrors errors(alerts, "https://account.palvo.example/");
    const auto clock = std::make_shared<outlook::testing::FakeObserverClock>();
    const auto calendar = std::make_shared<outlook::testing::ScriptedObserverCalendar>();
    const core::ServiceSettings settings = core::ServiceSettings::load(rig_.defaults);
    // A real signed-in view controller over fake views and a fake clock and calendar, so the
    // Outlook observer really runs.
    signedin::VTRSignedInViewController signedIn(
        std::make_unique<signedin::testing::FakeSignedInView>(), popover_, rig_.api, errors, rig_.agent.loop,
        std::make_unique<signedin::testing::FakeOutlookEventWindow>([this] { return rig_.agent.loop.now(); }),
        [&] {
            return outlook::VTROutlookObserverThread::createThread(
                clock, calendar, rig_.defaults, outlook::JoinLinkMarker(settings.webHost()));
        },
        settings, [](const std::string&) {});
    popover_.signedIn = &signedIn;
    signedIn.onGetProUser(rig_.api->vantorUser(), std::nullopt, true);
    ASSERT_NE(signedIn.outlookObserver(), nullptr);
    // Waits until the observer thread sleeps out its first interval, so it is running and idle
    // before the sign-out.
    ASSERT_TRUE(clock->awaitSleeper(outlook::testing::FakeObserverClock::kStartUptime +
                                    outlook::VTROutlookObserverThread::kInterval));
    ASSERT_TRUE(preferences_.signedIn());
    // Only the calls the sign-out makes remain to be checked.
    popover_.calls.clear();

    preferences_.signInOutButtonClicked();

    EXPECT_EQ(signedIn.outlookObserver(), nullptr);
    // Stopping the observer drops its last check time from the defaults.
    EXPECT_FALSE(rig_.defaults.object(outlook::VTROutlookObserverThread::kLastCheckedTimeKey));
    EXPECT_FALSE(rig_.api->vantorUser());
    EXPECT_FALSE(rig_.agent.keychain.isAuthDataAvailable());
    // Exactly one view switch, to the start view, and no popup opening.
    EXPECT_EQ(popover_.calls, std::vector<std::string>{"setCurrentAndFuturePopoverView start"});
    EXPECT_EQ(popover_.future, popover_.startupView());
    // The view switch brought the window to the signed-out state.
    EXPECT_FALSE(preferences_.signedIn());
    EXPECT_FALSE(popover_.visible);
    EXPECT_TRUE(rig_.waitForRequest("POST /oauth/v1.1/revoke"));
    // Cleared before the local controller is destroyed, because popover_ outlives it.
    popover_.signedIn = nullptr;
}

TEST_F(VTRPreferencesWindowControllerTest, SignInStartsTheSignInAndOpensThePopup) {
    preferences_.updateSignedInState();
    ASSERT_FALSE(preferences_.signedIn());

    preferences_.signInOutButtonClicked();

    // Only the popup opening is asked of the host; no view switch.
    EXPECT_EQ(popover_.calls, std::vector<std::string>{"openPopover"});
    EXPECT_TRUE(popover_.visible);
    // The sign-in asks the popup to show the service's page.
    ASSERT_TRUE(rig_.runUntil([&] { return rig_.oauth->addresses.size() == 1; }));
}

}  // namespace
}  // namespace app::prefs
