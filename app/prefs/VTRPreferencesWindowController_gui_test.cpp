// The preferences window on a display: the signed-in line with the address in bold, the button and the check
// box as the user uses them, with the REST client against the meeting-service stand-in.
#include "app/prefs/VTRPreferencesWindowController.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/popover/testing/FakePopoverHost.h"
#include "app/prefs/testing/PrefsWindowDriver.h"
#include "app/rest/testing/RestRig.h"
#include "tests/support/TemporaryFiles.h"

namespace app::prefs {
namespace {

using qdtest::runMainContextUntil;
using testing::savePrefsWindowShot;
using testing::waitForPrefsDraw;

// Suite name of every shot here; the pictures go under
// "screenshots/VTRPreferencesWindowControllerGuiTest/".
constexpr char kPrefsSuite[] = "VTRPreferencesWindowControllerGuiTest";

// The bold ranges of the label's attributes, in bytes of its text.
std::vector<std::pair<unsigned, unsigned>> boldRanges(GtkWidget* label) {
    // Stays empty when the label has no attribute list, which is how the signed-out line is
    // expected to look.
    std::vector<std::pair<unsigned, unsigned>> ranges;
    PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(label));
    if (attributes == nullptr) {
        return ranges;
    }
    // Only the iterator is freed below; the attribute list belongs to the label.
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(attributes);
    // A do-while, because the iterator already stands on the first segment and that segment must
    // be checked before advancing.
    do {
        if (PangoAttribute* weight = pango_attr_iterator_get(iterator, PANGO_ATTR_WEIGHT)) {
            // A weight attribute is an integer attribute, so its value is the Pango weight; its
            // start and end indices are bytes of the label's text.
            if (reinterpret_cast<PangoAttrInt*>(weight)->value == PANGO_WEIGHT_BOLD) {
                ranges.emplace_back(weight->start_index, weight->end_index);
            }
        }
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(iterator);
    return ranges;
}

// gtk_label_get_text gives the shown text, so a match with the plain line also proves the address
// was not read as markup.
std::string labelText(GtkWidget* label) {
    return gtk_label_get_text(GTK_LABEL(label));
}

std::string buttonTitle(GtkWidget* button) {
    return gtk_button_get_label(GTK_BUTTON(button));
}

class VTRPreferencesWindowControllerGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the test fails here with "no display" instead of crashing in GTK.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        popover_.preferences = &preferences_;
    }

    // Shows the window as the popup's menu does and waits until it is on the screen.
    void show(const std::string& shot) {
        // showWindow builds the window only when there is none, so later calls in one test reuse
        // the same window; updateUI must then replace the old text, bold range and button title.
        preferences_.showWindow();
        preferences_.updateUI();
        // The picture is taken only after the window is mapped and has drawn a frame, so it shows
        // the updated state.
        ASSERT_TRUE(runMainContextUntil([&] { return gtk_widget_get_mapped(preferences_.window()); }));
        ASSERT_TRUE(waitForPrefsDraw(preferences_.window()));
        savePrefsWindowShot(preferences_.window(), kPrefsSuite, shot);
    }

    rest::testing::RestRig rig_;
    popover::testing::FakePopoverHost popover_;
    // Declared after rig_ and popover_, so both are built before the window and outlive it, as the
    // host must; the lambda reads rig_.api at each call.
    VTRPreferencesWindowController preferences_{popover_, [this] { return rig_.api.get(); }};
};

TEST_F(VTRPreferencesWindowControllerGuiTest, SignedInLineShowsTheAddressInBoldAndNeverAsMarkup) {
    ASSERT_TRUE(rig_.start());
    const struct {
        const char* shot;
        const char* address;
        const char* line;
        std::pair<unsigned, unsigned> bold;  // bytes
    } cases[] = {
        {"signed-in", "ada@palvo.example", "You're signed in as ada@palvo.example.", {20, 37}},
        {"signed-in-non-ascii", "jürgen@exämple.de", "You're signed in as jürgen@exämple.de.", {20, 39}},
        {"signed-in-markup",
         "<b>a</b>&lt;@x.example",
         "You're signed in as <b>a</b>&lt;@x.example.",
         {20, 42}},
    };
    // Every case goes through the one window, so each case also checks that the previous case's
    // line and range are replaced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        user::VTRUser user;
        user.setEmail(c.address);
        rig_.api->setVantorUser(user);
        show(c.shot);
        EXPECT_TRUE(preferences_.signedIn());
        EXPECT_EQ(labelText(preferences_.signedInLabel()), c.line);
        // With markup off and the text equal to the raw address, tags and entities in the address
        // are shown literally.
        EXPECT_FALSE(gtk_label_get_use_markup(GTK_LABEL(preferences_.signedInLabel())));
        // Exactly one bold range, covering the address and not the sentence around it.
        EXPECT_EQ(boldRanges(preferences_.signedInLabel()),
                  (std::vector<std::pair<unsigned, unsigned>>{c.bold}));
        EXPECT_EQ(buttonTitle(preferences_.signInOutButton()), "Sign Out");
    }

    // No user means signed out, even though the window was signed in a moment ago.
    rig_.api->setVantorUser(std::nullopt);
    show("signed-out");
    EXPECT_EQ(labelText(preferences_.signedInLabel()), "Please sign in to schedule a meeting.");
    EXPECT_TRUE(boldRanges(preferences_.signedInLabel()).empty());
    EXPECT_EQ(buttonTitle(preferences_.signInOutButton()), "Sign In");
}

TEST_F(VTRPreferencesWindowControllerGuiTest, ALongAddressIsCutInItsMiddleNotTheWindowWidened) {
    ASSERT_TRUE(rig_.start());
    user::VTRUser user;
    user.setEmail("ada@palvo.example");
    rig_.api->setVantorUser(user);
    show("signed-in-short");
    const int shortWidth = gtk_widget_get_allocated_width(preferences_.window());

    // 3000 letters make a line far wider than any screen.
    const std::string address = std::string(3000, 'a') + "@palvo.example";
    user.setEmail(address);
    rig_.api->setVantorUser(user);
    show("signed-in-long");
    // The whole address stays the label's text, for the screen reader too.
    EXPECT_EQ(labelText(preferences_.signedInLabel()), "You're signed in as " + address + ".");
    // The label is set to cut the middle of its line, and the layout confirms a cut actually
    // happened.
    EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(preferences_.signedInLabel())), PANGO_ELLIPSIZE_MIDDLE);
    EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(preferences_.signedInLabel()))));
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
    // The window stays at most half the primary monitor's work area; the short-address width is
    // printed on failure for comparison.
    EXPECT_LE(gtk_widget_get_allocated_width(preferences_.window()), area.width / 2) << shortWidth;
}

TEST_F(VTRPreferencesWindowControllerGuiTest, SignOutTurnsTheWindowToSignInAndShowsTheStartView) {
    ASSERT_TRUE(rig_.start());
    ASSERT_TRUE(rig_.signIn());
    show("before-sign-out");
    ASSERT_EQ(buttonTitle(preferences_.signInOutButton()), "Sign Out");

    // The clicked signal runs the handler synchronously, so the checks below see the sign-out's
    // result at once.
    gtk_button_clicked(GTK_BUTTON(preferences_.signInOutButton()));

    EXPECT_FALSE(rig_.api->vantorUser());
    EXPECT_EQ(popover_.future, popover_.startupView());
    EXPECT_EQ(labelText(preferences_.signedInLabel()), "Please sign in to schedule a meeting.");
    EXPECT_EQ(buttonTitle(preferences_.signInOutButton()), "Sign In");
    // Signing out keeps the window on screen, now in its signed-out state.
    EXPECT_TRUE(gtk_widget_get_visible(preferences_.window()));
    ASSERT_TRUE(waitForPrefsDraw(preferences_.window()));
    savePrefsWindowShot(preferences_.window(), kPrefsSuite, "after-sign-out");
    EXPECT_TRUE(rig_.waitForRequest("POST /oauth/v1.1/revoke"));
}

TEST_F(VTRPreferencesWindowControllerGuiTest, SignInClosesTheWindowAndOpensThePopup) {
    ASSERT_TRUE(rig_.start());
    show("before-sign-in");
    ASSERT_EQ(buttonTitle(preferences_.signInOutButton()), "Sign In");

    gtk_button_clicked(GTK_BUTTON(preferences_.signInOutButton()));

    EXPECT_TRUE(popover_.visible);
    EXPECT_EQ(popover_.calls, std::vector<std::string>{"openPopover"});
    // Signing in hides the window; this waits until it is unmapped.
    ASSERT_TRUE(runMainContextUntil([&] { return !gtk_widget_get_mapped(preferences_.window()); }));
    EXPECT_FALSE(gtk_widget_get_visible(preferences_.window()));
    // The sign-in asks the popup to show one service page.
    ASSERT_TRUE(rig_.runUntil([&] { return rig_.oauth->addresses.size() == 1; }));
}

TEST_F(VTRPreferencesWindowControllerGuiTest, CheckBoxShowsAndChangesTheAutostartEntry) {
    // The started rig's configuration folder is the test's own.
    ASSERT_TRUE(rig_.start());
    // A second item for the same file, used only to look at the entry.
    const platform::autostart::AutostartItem entry(VTRPreferencesWindowController::kAutostartFile,
                                                   "Palvo Scheduler", {});
    show("autostart-off");
    GtkToggleButton* box = GTK_TOGGLE_BUTTON(preferences_.startupCheckBox());
    EXPECT_FALSE(gtk_toggle_button_get_active(box));

    // Clicking the check box toggles it, and its toggled handler calls startupCheckbox.
    gtk_button_clicked(GTK_BUTTON(box));
    EXPECT_TRUE(gtk_toggle_button_get_active(box));
    EXPECT_EQ(entry.itemName(), "Palvo Scheduler");

    gtk_button_clicked(GTK_BUTTON(box));
    EXPECT_FALSE(entry.itemName());

    // An entry made elsewhere shows when the window is shown again, without a change of its own.
    ASSERT_TRUE(entry.add("/opt/elsewhere/palvo-scheduler"));
    // Log capture starts now, so only what reshowing the window logs is seen.
    core::AppLog::Capture log;
    // Closing hides the window without destroying it, so box still points at the live check box.
    gtk_window_close(GTK_WINDOW(preferences_.window()));
    ASSERT_TRUE(runMainContextUntil([&] { return !gtk_widget_get_mapped(preferences_.window()); }));
    show("autostart-on");
    EXPECT_TRUE(gtk_toggle_button_get_active(box));
    EXPECT_FALSE(gtk_toggle_button_get_inconsistent(box));
    // Reading the entry into the box logs no adding or removing line, so showing the window
    // changes nothing.
    EXPECT_TRUE(log.lines().empty());
    std::string text;
    ASSERT_TRUE(qdtest::readTextFile(std::filesystem::path(entry.path()), text));
    // The entry made elsewhere keeps its own program path; it is not rewritten.
    EXPECT_NE(text.find("/opt/elsewhere/palvo-scheduler"), std::string::npos);
}

}  // namespace
}  // namespace app::prefs
