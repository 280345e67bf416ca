// Destroys the program's windows from another X client in gui tests, as `xdotool windowclose` does
// (XDestroyWindow), and collects what the toolkit complains of meanwhile. Header-only: for test programs.
// Main thread only, after gtk_init.
#pragma once

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace app::ui::testing {

// Destroys toplevel's X window (made now when there is none) from another client.
inline void destroyFromOutside(GtkWidget* toplevel) {
    gtk_widget_realize(toplevel);
    // The other client finds the window only once the server has made it.
    gdk_display_sync(gtk_widget_get_display(toplevel));
    const std::string id = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(toplevel)));
    qdtest::ChildProcess tool;
    ASSERT_TRUE(tool.start("xdotool", {"windowclose", id}));
    ASSERT_EQ(0, tool.wait()) << tool.output();
}

// While alive, collects what the toolkit's libraries log as warnings and criticals through GLib's handlers
// per domain, which they then do not print: every failed check, and the warnings not written as structured
// entries (those still go to standard error).
class ToolkitComplaints {
public:
    ToolkitComplaints() {
        for (const char* domain : kDomains) {
            handlers_.push_back(
                g_log_set_handler(domain,
                                  static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                              G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                                  &collect, this));
        }
    }
    ~ToolkitComplaints() {
        for (size_t index = 0; index < handlers_.size(); ++index) {
            g_log_remove_handler(kDomains[index], handlers_[index]);
        }
    }
    ToolkitComplaints(const ToolkitComplaints&) = delete;
    ToolkitComplaints& operator=(const ToolkitComplaints&) = delete;

    // "<domain>: <message>", in order.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    static constexpr const char* kDomains[] = {"Gdk", "Gtk", "GLib-GObject", "GLib"};

    static void collect(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<ToolkitComplaints*>(self)->lines_.push_back(std::string(domain) + ": " + message);
    }

    std::vector<guint> handlers_;  // one per domain, in kDomains' order
    std::vector<std::string> lines_;
};

}  // namespace app::ui::testing
