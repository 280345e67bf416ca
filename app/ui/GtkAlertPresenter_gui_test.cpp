// The alerts as the desktop shows them, answered by a scripted user in the same process.
#include "app/ui/GtkAlertPresenter.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/ui/testing/OutsideDestroyDriver.h"
#include "app/ui/testing/ScriptedAlertUser.h"
#include "tests/support/TemporaryFiles.h"

namespace app::ui {
namespace {

using api::AlertPresenter;
using api::VTRErrors;
using testing::destroyFromOutside;
using testing::kCloseWindow;
using testing::kDestroyFromOutside;
using testing::kGuardSeconds;
using testing::ScriptedAlertUser;
using testing::SeenAlert;
using testing::ToolkitComplaints;

// The account address handed to VTRErrors; an access-denied alert's second button opens it through
// the opener script.
constexpr char kAccountPage[] = "https://account.palvo.example/";

class GtkAlertPresenterGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the toolkit cannot start, and each test fails here with that message.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        ASSERT_TRUE(qdtest::makeTemporaryFolder("alert-opener", folder_));
        // The script appends each argument on its own line to the opened file, so a test sees
        // which address was opened and that the opener has finished.
        ASSERT_TRUE(qdtest::writeTextFile(openerPath(),
                                          "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + openedPath() + "'\n"));
        // Owner-only permissions, including execute, so the opener can run the script directly.
        ASSERT_EQ(0, chmod(openerPath().c_str(), 0700));
    }
    void TearDown() override { qdtest::removeTemporaryFolder(folder_); }

    std::string openerPath() const { return folder_ + "/opener"; }
    std::string openedPath() const { return folder_ + "/opened"; }

    // Reads the whole file; a missing file gives an empty text.
    std::string opened() const {
        std::ifstream file(openedPath());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Runs the main context until the opener has written a line; the bound only guards a hung opener.
    std::string awaitOpened() const {
        bool expired = false;
        // The guard only sets expired; it is removed when the line came first, so it cannot fire
        // later into a stack frame that is gone, and it is not removed twice after it has already
        // removed itself.
        const guint guard = g_timeout_add_seconds(kGuardSeconds, &markExpired, &expired);
        while (opened().find('\n') == std::string::npos && !expired) {
            // A blocking turn of the loop lets the opener's child process and the guard be
            // serviced; the file is read again after each event.
            g_main_context_iteration(nullptr, TRUE);
        }
        if (!expired) {
            g_source_remove(guard);
        }
        return opened();
    }

    static gboolean markExpired(gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }

    std::string folder_;
};

TEST_F(GtkAlertPresenterGuiTest, ShowsTheErrorAlertsAndOpensTheAccountPageFromTheirSecondButton) {
    struct Case {
        const char* shot;
        std::optional<api::VTRError> error;
        const char* press;
        SeenAlert expected;
        const char* opened;
    };
    // The access-denied alert has two buttons and is tried with each; the others offer only OK.
    const Case cases[] = {
        {"access-denied-account",
         VTRErrors::createErrorWithCode(VTRErrors::kAccessDenied),
         "Go to My Account",
         {"Could not sign in.",
          "Your Palvo plan may have expired. Please update your account or contact Global Customer Support.",
          {"OK", "Go to My Account"}},
         "https://account.palvo.example/\n"},
        {"access-denied-ok",
         VTRErrors::createErrorWithCode(VTRErrors::kAccessDenied),
         "OK",
         {"Could not sign in.",
          "Your Palvo plan may have expired. Please update your account or contact Global Customer Support.",
          {"OK", "Go to My Account"}},
         ""},
        {"server-error",
         VTRErrors::createErrorWithCode(VTRErrors::kGeneralError, "Error code: 500. Internal Server Error"),
         "OK",
         {"Unable to connect to Palvo.", "Error code: 500. Internal Server Error", {"OK"}},
         ""},
        {"unknown-error", std::nullopt, kCloseWindow, {"An error occurred.", "Unknown error.", {"OK"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Each case starts without the opened file, so a line left by an earlier case cannot be
        // mistaken for this one's.
        std::remove(openedPath().c_str());
        GtkAlertPresenter presenter(platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
        VTRErrors errors(presenter, kAccountPage);
        // Answers the next alert with the button labelled press, or by closing the window for
        // kCloseWindow, and records what the alert showed.
        ScriptedAlertUser user(c.press, c.shot);
        // A null error gives the unknown-error alert.
        errors.showError(c.error ? &*c.error : nullptr);

        ASSERT_TRUE(user.seen().has_value());
        const SeenAlert& seen = *user.seen();
        EXPECT_EQ(c.expected.primary, seen.primary);
        EXPECT_EQ(c.expected.secondary, seen.secondary);
        EXPECT_EQ(c.expected.buttons, seen.buttons);
        EXPECT_TRUE(seen.firstIsDefault);
        EXPECT_GE(seen.width, GtkAlertPresenter::kMinimumWidth);
        EXPECT_TRUE(seen.imageShown);
        // Only a case that expects an address waits for the opener; otherwise the file is read at
        // once.
        if (*c.opened != '\0') {
            EXPECT_EQ(c.opened, awaitOpened());
        } else {
            // Nothing was started, so nothing can arrive later.
            EXPECT_EQ("", opened());
        }
    }
}

TEST_F(GtkAlertPresenterGuiTest, ShowsAPlainAlertAndAnswersTheDefaultWhenClosed) {
    GtkAlertPresenter presenter(platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
    {
        VTRErrors errors(presenter, kAccountPage);
        ScriptedAlertUser user("OK", "past-meeting");
        errors.showAlert("Oops \u2013 This meeting is scheduled in the past.",
                         "Please choose another date and time and try again.");
        ASSERT_TRUE(user.seen().has_value());
        EXPECT_EQ("Oops \u2013 This meeting is scheduled in the past.", user.seen()->primary);
        EXPECT_EQ("Please choose another date and time and try again.", user.seen()->secondary);
        EXPECT_EQ(std::vector<std::string>{"OK"}, user.seen()->buttons);
    }
    // Outside the block, once VTRErrors is gone, runModal is called on the presenter directly.
    ScriptedAlertUser user(kCloseWindow, "closed");
    // Closing the window answers kFirstButton even with two buttons, and opens nothing.
    EXPECT_EQ(AlertPresenter::kFirstButton,
              presenter.runModal({"Title", "Text", {"OK", "Go to My Account"}}));
    EXPECT_EQ("", opened());
}

// The toplevel window titled title; nullptr when there is none.
GtkWidget* alertWindow(const char* title) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    // Stops at the first match; g_strcmp0 copes with an untitled window, whose null title never
    // equals a non-null title.
    for (GList* window = windows; window != nullptr && found == nullptr; window = window->next) {
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(window->data)), title) == 0) {
            found = GTK_WIDGET(window->data);
        }
    }
    // Frees only the list; the windows stay with the toolkit.
    g_list_free(windows);
    return found;
}

gboolean dismissAllAlerts(gpointer presenter) {
    static_cast<GtkAlertPresenter*>(presenter)->dismissAll();
    return G_SOURCE_REMOVE;
}

TEST_F(GtkAlertPresenterGuiTest, DismissingAllEndsEveryRunningAlertAndShowsNoMore) {
    // Inside the first alert's loop a second alert runs; inside that one's loop the program quits, also
    // once another program has destroyed the first alert's window: the quit reaches the alerts still running.
    for (const bool outerDestroyed : {false, true}) {
        SCOPED_TRACE(outerDestroyed ? "outer alert destroyed by another program" : "both running");
        GtkAlertPresenter presenter(platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
        // Collects the toolkit's warnings during the run; the test expects none at all.
        const ToolkitComplaints complaints;
        struct Nesting {
            GtkAlertPresenter& presenter;
            bool outerDestroyed;
            std::optional<int> inner;
        } nesting{presenter, outerDestroyed, std::nullopt};
        // Runs inside the outer dialog's loop once it goes idle.
        g_idle_add(
            +[](gpointer data) -> gboolean {
                auto* held = static_cast<Nesting*>(data);
                // Queued before the inner runModal blocks, so it runs inside the inner dialog's
                // loop.
                g_idle_add(
                    +[](gpointer inner) -> gboolean {
                        auto* running = static_cast<Nesting*>(inner);
                        if (!running->outerDestroyed) {
                            return dismissAllAlerts(&running->presenter);
                        }
                        // The outer dialog, found by its window title.
                        GtkWidget* outer = alertWindow("Outer");
                        // dismissAll is queued from the destroy handler, so it runs on a later
                        // turn of the inner loop, after the outer window is gone.
                        g_signal_connect_swapped(outer, "destroy",
                                                 G_CALLBACK(+[](GtkAlertPresenter* quitting) {
                                                     g_idle_add(&dismissAllAlerts, quitting);
                                                 }),
                                                 &running->presenter);
                        // Destroys the outer window as another program would.
                        destroyFromOutside(outer);
                        return G_SOURCE_REMOVE;
                    },
                    held);
                held->inner = held->presenter.runModal({"Inner", "Text", {"OK", "Go to My Account"}});
                return G_SOURCE_REMOVE;
            },
            &nesting);
        // The outer runModal returns only after the inner one has; both must answer the default.
        EXPECT_EQ(AlertPresenter::kFirstButton,
                  presenter.runModal({"Outer", "Text", {"OK", "Go to My Account"}}));
        // Set once the inner runModal returned, still inside the outer loop.
        EXPECT_EQ(nesting.inner, AlertPresenter::kFirstButton);
        EXPECT_EQ(complaints.lines(), std::vector<std::string>{});

        core::AppLog::Capture log;
        // After dismissAll, runModal shows nothing, answers at once and writes a log line.
        EXPECT_EQ(AlertPresenter::kFirstButton, presenter.runModal({"Later", "Text", {"OK"}}));
        EXPECT_TRUE(log.contains("Alert not shown while quitting: Later"));
        EXPECT_EQ("", opened());
    }
}

TEST_F(GtkAlertPresenterGuiTest, AnAlertDestroyedByAnotherProgramAnswersTheDefaultAndTheNextOneShows) {
    GtkAlertPresenter presenter(platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
    const ToolkitComplaints complaints;
    const core::AppLog::Capture log;
    {
        // This user destroys the window from outside instead of answering it.
        ScriptedAlertUser user(kDestroyFromOutside, "destroyed");
        EXPECT_EQ(AlertPresenter::kFirstButton,
                  presenter.runModal({"Destroyed", "Text", {"OK", "Go to My Account"}}));
    }
    EXPECT_TRUE(log.contains("The window \"Destroyed\" was destroyed by another program"));
    {
        ScriptedAlertUser user("Go to My Account", "after-destroyed");
        // The alert after a destroyed one still shows and answers the second button, kFirstButton
        // + 1.
        EXPECT_EQ(AlertPresenter::kFirstButton + 1,
                  presenter.runModal({"Next", "Text", {"OK", "Go to My Account"}}));
    }

    EXPECT_EQ(complaints.lines(), std::vector<std::string>{});
}

TEST_F(GtkAlertPresenterGuiTest, CautionIconCarriesTheAppIconOverTheLowerRightQuarterOnly) {
    core::AppLog::Capture log;
    cairo_surface_t* icon = GtkAlertPresenter::cautionIconWithAppIcon();
    // Made only once: the second call gives back the same surface.
    EXPECT_EQ(icon, GtkAlertPresenter::cautionIconWithAppIcon());
    ASSERT_EQ(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_format(icon));
    constexpr int size = GtkAlertPresenter::kCautionIconSize;
    ASSERT_EQ(size, cairo_image_surface_get_width(icon));
    ASSERT_EQ(size, cairo_image_surface_get_height(icon));
    // The streamed message is built only when the check fails, so lines()[0] exists whenever it is
    // read.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];

    // The warning sign alone, drawn as the icon draws it.
    GdkPixbuf* warning = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), "dialog-warning", size,
                                                  GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
    // Drawn onto a fresh transparent surface at the same size and position as in the caution icon,
    // so quarters the app icon did not touch compare byte for byte.
    ASSERT_NE(nullptr, warning);
    cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cairo = cairo_create(alone);
    gdk_cairo_set_source_pixbuf(cairo, warning, 0, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(alone);
    g_object_unref(warning);

    // Whether the rows of the quarter at (x, y) hold the same pixels in both pictures.
    const auto sameQuarter = [&](int x, int y) {
        // Both surfaces are 512 pixels wide and ARGB32, so they share this stride; each pixel
        // takes 4 bytes.
        const int stride = cairo_image_surface_get_stride(icon);
        const unsigned char* mine = cairo_image_surface_get_data(icon);
        const unsigned char* theirs = cairo_image_surface_get_data(alone);
        for (int row = y; row < y + size / 2; ++row) {
            // For the quarter (256, 256), row 256 starts at 256 * stride + 1024 bytes, and 256 * 4
            // = 1024 bytes of it are compared.
            const size_t start = static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 4;
            if (std::memcmp(mine + start, theirs + start, size / 2 * 4) != 0) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(sameQuarter(0, 0));
    EXPECT_TRUE(sameQuarter(size / 2, 0));
    EXPECT_TRUE(sameQuarter(0, size / 2));
    // Only the lower right quarter differs, where the app icon was painted over the warning sign.
    EXPECT_FALSE(sameQuarter(size / 2, size / 2));
    cairo_surface_destroy(alone);
}

}  // namespace
}  // namespace app::ui
