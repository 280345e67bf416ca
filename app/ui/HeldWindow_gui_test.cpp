// A held window destroyed by another X client, shown with the focus or hidden, and destroyed by its holder.
#include "app/ui/HeldWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/ui/testing/OutsideDestroyDriver.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/MainContextWait.h"

namespace app::ui {
namespace {

using testing::destroyFromOutside;
using testing::ToolkitComplaints;

constexpr char kTitle[] = "Held";

// A window whose teardown speaks to its X window: a text view with the focus (a focus change sets its
// cursor) and a turning spinner (it reads the frame clock).
GtkWidget* makeBusyWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kTitle);
    gtk_window_set_default_size(GTK_WINDOW(window), 240, 160);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* text = gtk_text_view_new();
    GtkWidget* spinner = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_box_pack_start(GTK_BOX(box), text, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), spinner, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(box);
    gtk_widget_grab_focus(text);
    return window;
}

// Handles every event already queued, so that what they would do has been done.
void drainEvents() {
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(HeldWindowGuiTest, AWindowDestroyedFromOutsideIsForgottenAtOnceAndMadeAgainAtItsNextUse) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    qdtest::DesktopSession desktop("HeldWindow");
    ASSERT_TRUE(desktop.start()) << desktop.diagnostics();
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown with the focus" : "hidden");
        int made = 0;
        std::vector<bool> goneWithChild;  // one entry per gone: whether the window still held its child
        HeldWindow held(
            [&made] {
                ++made;
                return makeBusyWindow();
            },
            [&goneWithChild](GtkWidget* window) {
                goneWithChild.push_back(gtk_bin_get_child(GTK_BIN(window)) != nullptr);
            });
        GtkWidget* window = held.get();
        if (shown) {
            gtk_window_present(GTK_WINDOW(window));
            ASSERT_TRUE(qdtest::runMainContextUntil([&] { return gtk_window_is_active(GTK_WINDOW(window)); }))
                << desktop.diagnostics();
        } else {
            gtk_widget_realize(window);
        }
        drainEvents();

        const core::AppLog::Capture log;
        const ToolkitComplaints complaints;
        destroyFromOutside(window);
        ASSERT_TRUE(qdtest::runMainContextUntil([&] { return held.find() == nullptr; }));
        EXPECT_EQ(goneWithChild, std::vector<bool>{true});
        EXPECT_TRUE(log.contains("The window \"Held\" was destroyed by another program"));
        // The destroy's notice and the focus change that follow are handled quietly too.
        drainEvents();
        EXPECT_EQ(complaints.lines(), std::vector<std::string>{});

        GtkWidget* again = held.get();
        EXPECT_EQ(made, 2);
        gtk_window_present(GTK_WINDOW(again));
        ASSERT_TRUE(qdtest::runMainContextUntil([&] { return gtk_widget_get_mapped(again) != FALSE; }));
        EXPECT_EQ(goneWithChild.size(), 1u);
    }
}

TEST(HeldWindowGuiTest, ItsOwnDestroyIsHeardAsAnyAndItsEndDestroysTheWindowUnheard) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    int gone = 0;
    GtkWidget* destroyed = nullptr;
    {
        HeldWindow held([] { return gtk_window_new(GTK_WINDOW_TOPLEVEL); }, [&gone](GtkWidget*) { ++gone; });
        held.destroy();
        EXPECT_EQ(gone, 0);
        held.get();
        held.destroy();
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(held.find(), nullptr);
        destroyed = held.get();
        g_object_add_weak_pointer(G_OBJECT(destroyed), reinterpret_cast<gpointer*>(&destroyed));
    }
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(destroyed, nullptr);
}

}  // namespace
}  // namespace app::ui
