/*
 * Runs the scripting commands against a rig of popup views, checking what each reader answers and
 * which clicks get through for each pairing of visibility and current view. Each case sets the
 * rig's current view and popup visibility, runs commands, and compares both their results and the
 * scripting lines they log, in order. Readers answer from the current view; clicks act only when
 * their button's view is current in a visible popup. Opening preferences acts either way.
 */
#include "app/scripting/ScriptCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/scripting/VTRClickCreateMeetingButton.h"
#include "app/scripting/VTRClickSignInButton.h"
#include "app/scripting/VTRGetCreateMeetingButtonText.h"
#include "app/scripting/VTRGetPopoverState.h"
#include "app/scripting/VTRIsCreateMeetingButtonEnabled.h"
#include "app/scripting/VTROpenPreferences.h"
#include "app/scripting/testing/ScriptingRig.h"

namespace app::scripting {
namespace {

using testing::ScriptingRig;

constexpr char kViewNameLine[] = "AppleScript: Get current view name";
constexpr char kButtonTextLine[] = "AppleScript: Get current create meeting button text";

// The scripting lines of the capture, in order.
std::vector<std::string> scriptingLines(const core::AppLog::Capture& capture) {
    std::vector<std::string> lines;
    for (const std::string& line : capture.lines()) {
        // rfind from position 0 matches only the prefix at the start, so lines that merely contain
        // it elsewhere are skipped.
        if (line.rfind("AppleScript: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Which view the rig makes current. viewFor maps each value to a rig view: kOtherView is a view
// whose kind the readers give no state for, and kNoView is null.
enum class Shown { kNoView, kStartView, kSignInView, kSignedInView, kOtherView };

class ScriptCommandTest : public ::testing::Test {
protected:
    // The sign-in view needs a loopback port; without one it is null and every test stops here.
    void SetUp() override { ASSERT_NE(nullptr, rig_.signInView) << "no loopback port for the sign-in view"; }

    popover::PopoverView* viewFor(Shown shown) {
        switch (shown) {
            case Shown::kNoView:
                return nullptr;
            case Shown::kStartView:
                return &rig_.startView;
            case Shown::kSignInView:
                return rig_.signInView.get();
            case Shown::kSignedInView:
                return rig_.signedIn.get();
            case Shown::kOtherView:
                return &rig_.host.standInStart;
        }
        // Reached only for a value outside the enum.
        return nullptr;
    }

    ScriptingRig rig_;
};

TEST_F(ScriptCommandTest, ReadersAnswerTheCurrentViewsStateAndTheCreateButtonOnlyWhileSignedInIsShown) {
    // A hidden popup answers Hidden whatever view is current. The button's title and enabled state
    // are answered only for the visible signed-in view, and enabled also follows the button
    // itself. Other and absent views have no state at all.
    const struct {
        const char* name;
        bool visible;
        Shown shown;
        bool buttonEnabled;
        std::optional<std::string> state;
        std::string title;
        bool enabled;
    } cases[] = {
        {"closed over the signed-in view", false, Shown::kSignedInView, true, "Hidden", "Hidden", false},
        {"closed over the start view", false, Shown::kStartView, true, "Hidden", "Hidden", false},
        {"start view", true, Shown::kStartView, true, "SignedOut", "Hidden", false},
        {"sign-in view", true, Shown::kSignInView, true, "OAuth", "Hidden", false},
        {"signed-in view", true, Shown::kSignedInView, true, "SignedIn", "Add Meeting", true},
        {"signed-in view, button off", true, Shown::kSignedInView, false, "SignedIn", "Add Meeting", false},
        {"a view of another kind", true, Shown::kOtherView, true, std::nullopt, "Hidden", false},
        {"no view", true, Shown::kNoView, true, std::nullopt, "Hidden", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each case, because the title and enabled flag persist on the shared widgets.
        rig_.signedInWidgets->title = "Add Meeting";
        rig_.signedInWidgets->enabled = c.buttonEnabled;
        rig_.show(viewFor(c.shown), c.visible);

        core::AppLog::Capture stateLog;
        // The state reader logs exactly one view-name line per call.
        EXPECT_EQ(c.state, VTRGetPopoverState(rig_.host).performDefaultImplementation());
        EXPECT_EQ(std::vector<std::string>{kViewNameLine}, scriptingLines(stateLog));

        core::AppLog::Capture titleLog;
        EXPECT_EQ(c.title, VTRGetCreateMeetingButtonText(rig_.host).performDefaultImplementation());
        // Its own line comes before the state query's.
        EXPECT_EQ((std::vector<std::string>{kButtonTextLine, kViewNameLine}), scriptingLines(titleLog));

        core::AppLog::Capture enabledLog;
        // The enabled reader logs only the view-name line, unlike the title reader, which logs its
        // own line first.
        EXPECT_EQ(c.enabled, VTRIsCreateMeetingButtonEnabled(rig_.host).performDefaultImplementation());
        EXPECT_EQ(std::vector<std::string>{kViewNameLine}, scriptingLines(enabledLog));
    }
}

TEST_F(ScriptCommandTest, TitleAnswerFollowsTheButtonAsItChanges) {
    rig_.show(rig_.signedIn.get());
    // The last title has non-ASCII characters; the answer must return it unchanged.
    for (const char* title : {"Add Meeting", "Schedule Meeting", "Planung \u00fcbermorgen"}) {
        rig_.signedInWidgets->title = title;
        EXPECT_EQ(title, VTRGetCreateMeetingButtonText(rig_.host).performDefaultImplementation());
    }
}

TEST_F(ScriptCommandTest, ClicksReachTheirButtonOnlyWhileItsViewIsShown) {
    // The create button's action shows the past-event alert: one alert per click that got through.
    rig_.outlook->events = {ScriptingRig::eventAt(-3)};
    // Both commands log their line even when the click goes nowhere. For example, a signed-in view
    // current in a closed popup gets no sign-in click and no alert.
    const struct {
        const char* name;
        bool visible;
        Shown shown;
        int signInClicks;
        size_t createClicks;
    } cases[] = {
        {"start view shown", true, Shown::kStartView, 1, 0},
        {"start view made current in a closed popup", false, Shown::kStartView, 0, 0},
        {"signed-in view shown", true, Shown::kSignedInView, 0, 1},
        {"signed-in view current in a closed popup", false, Shown::kSignedInView, 0, 0},
        {"sign-in view shown", true, Shown::kSignInView, 0, 0},
        {"a view of another kind shown", true, Shown::kOtherView, 0, 0},
        {"no view", true, Shown::kNoView, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.show(viewFor(c.shown), c.visible);
        // Calls and alerts are cleared each case, so the counts cover only this case's clicks.
        rig_.host.calls.clear();
        rig_.alerts.alerts.clear();

        core::AppLog::Capture log;
        VTRClickSignInButton(rig_.host).performDefaultImplementation();
        VTRClickCreateMeetingButton(rig_.host).performDefaultImplementation();

        EXPECT_EQ(c.signInClicks, rig_.host.count("performSignInClick"));
        // An ASSERT, so alerts[0] is never read when no alert was raised.
        ASSERT_EQ(c.createClicks, rig_.alerts.alerts.size());
        if (c.createClicks > 0) {
            EXPECT_EQ(signedin::VTRSignedInViewController::kPastEventTitle, rig_.alerts.alerts[0].title);
        }
        EXPECT_EQ(
            (std::vector<std::string>{"AppleScript: Click sign in", "AppleScript: Click create meeting"}),
            scriptingLines(log));
    }
}

TEST_F(ScriptCommandTest, OpenPreferencesShowsTheWindowWhateverThePopupShows) {
    // Hidden and shown popups alike must produce exactly one call to show the preferences window.
    for (const bool visible : {false, true}) {
        rig_.show(&rig_.startView, visible);
        rig_.host.calls.clear();
        core::AppLog::Capture log;
        VTROpenPreferences(rig_.host).performDefaultImplementation();
        EXPECT_EQ(1, rig_.host.count("showPreferencesWindow"));
        EXPECT_EQ(std::vector<std::string>{"AppleScript: Open preferences"}, scriptingLines(log));
    }
}

}  // namespace
}  // namespace app::scripting
