// Drives the windows in gui tests: waits until a window has been drawn and saves a picture of it under
// "screenshots/<suite>/". Header-only: for test programs. Main thread only, after gtk_init.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/MainContextWait.h"

namespace app::prefs::testing {

// Waits until window has been drawn after this call (its next frame); false when the guard fired first.
inline bool waitForPrefsDraw(GtkWidget* window) {
    bool drawn = false;
    const gulong handler =
        g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) {
                                   *static_cast<bool*>(flag) = true;
                                   return FALSE;
                               }),
                               &drawn);
    gtk_widget_queue_draw(window);
    const bool ok = qdtest::runMainContextUntil([&] { return drawn; });
    g_signal_handler_disconnect(window, handler);
    return ok;
}

inline void savePrefsWindowShot(GtkWidget* window, const std::string& suite, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path("screenshots") / suite;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    GdkWindow* shown = gtk_widget_get_window(window);
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(shown, 0, 0, gdk_window_get_width(shown), gdk_window_get_height(shown));
    if (picture != nullptr) {
        gdk_pixbuf_save(picture, (folder / (name + ".png")).c_str(), "png", nullptr, nullptr);
        g_object_unref(picture);
    }
}

}  // namespace app::prefs::testing
