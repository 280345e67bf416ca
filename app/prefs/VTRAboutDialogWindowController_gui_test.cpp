// The about window on a display: its texts, the notices file shown as plain text, the update button, and
// closing and showing it again.
#include "app/prefs/VTRAboutDialogWindowController.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "app/prefs/testing/PrefsWindowDriver.h"
#include "app/update/VTRUpdateController.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"
#include "tests/support/TemporaryFiles.h"

namespace app::prefs {
namespace {

using qdtest::runMainContextUntil;
using testing::savePrefsWindowShot;
using testing::waitForPrefsDraw;

// The updater behind the real update controller; it counts only the user's checks, the ones the
// button must start.
class AboutWindowUpdater : public update::Updater {
public:
    void setFeedURL(const std::string&) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void setDelegate(update::UpdaterDelegate*) override {}
    void checkForUpdatesInBackground() override {}
    void checkForUpdates() override { ++userChecks; }

    int userChecks = 0;
};

std::string aboutLabelText(GtkWidget* label) {
    return gtk_label_get_text(GTK_LABEL(label));
}

TEST(VTRAboutDialogWindowControllerGui, ShowsNameVersionLegalLineAndNoticesAndChecksForUpdates) {
    // Without a display GTK cannot start, and the test fails with that message.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    platform::testing::FakeTree tree;
    // Keeps the preferences folders inside the fake tree while the update controller below is in
    // use.
    platform::prefs::ScopedPrefsFolders folders{{tree.path("user"), tree.path("system"), "host1"}};
    // The markup and the ampersand must come out verbatim, which shows the notices are set as
    // plain text.
    const std::string notices = "Third Party Notices\n\n<b>Kept as text</b> & more\n";
    ASSERT_TRUE(qdtest::writeTextFile(tree.path("notices"), notices));
    AboutWindowUpdater updater;
    update::VTRUpdateController controller(updater, platform::defaults::UserDefaults({}));
    VTRAboutDialogWindowController about([&] { return &controller; }, tree.path("notices"));

    about.showWindow();
    // Presenting is asynchronous, so the main loop runs until the window is mapped.
    ASSERT_TRUE(runMainContextUntil([&] { return gtk_widget_get_mapped(about.window()); }));
    ASSERT_TRUE(waitForPrefsDraw(about.window()));
    savePrefsWindowShot(about.window(), "VTRAboutDialogWindowControllerGui", "about");

    // In the middle of the screen, not at its top left corner.
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gtk_widget_get_window(about.window()), &frame);
    GdkRectangle screen{};
    gdk_monitor_get_geometry(
        gdk_display_get_monitor_at_window(gdk_display_get_default(), gtk_widget_get_window(about.window())),
        &screen);
    // The tolerance is 2 pixels plus a twentieth of the frame: a frame 500 pixels wide may be off
    // centre by up to 27.
    EXPECT_NEAR(frame.x + frame.width / 2, screen.x + screen.width / 2, 2 + frame.width / 20);
    EXPECT_NEAR(frame.y + frame.height / 2, screen.y + screen.height / 2, 2 + frame.height / 20);

    EXPECT_EQ(aboutLabelText(about.titleLabel()), "Palvo Scheduler");
    // These texts come from the application's identity and version constants, so they must change
    // with those.
    EXPECT_EQ(aboutLabelText(about.versionLabel()), "Version 1.0.0 (1)");
    EXPECT_EQ(aboutLabelText(about.copyrightLabel()), "Copyright \u00a9 2026 Harlow. All rights reserved.");
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(about.licensesTextField()));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    EXPECT_EQ(std::string(shown), notices);
    g_free(shown);
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(about.licensesTextField())));

    // Emitting clicked runs the handler at once, so the count can be checked without running the
    // main loop.
    gtk_button_clicked(GTK_BUTTON(about.updateButton()));
    EXPECT_EQ(updater.userChecks, 1);

    // Closing hides the window; the menu shows the same one again.
    GtkWidget* window = about.window();
    // Closing sends delete-event, which gtk_widget_hide_on_delete answers by hiding instead of
    // destroying.
    gtk_window_close(GTK_WINDOW(window));
    ASSERT_TRUE(runMainContextUntil([&] { return !gtk_widget_get_mapped(window); }));
    about.showWindow();
    // The same widget comes back, so window_ kept the hidden window and built no new one.
    EXPECT_EQ(about.window(), window);
    ASSERT_TRUE(runMainContextUntil([&] { return gtk_widget_get_mapped(window); }));
}

}  // namespace
}  // namespace app::prefs
