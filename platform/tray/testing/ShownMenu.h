// Test helper: the menu of this program shown on screen now, whichever widget made it. Test code only; the
// thread that runs the toolkit.
#pragma once

#include <gtk/gtk.h>

namespace platform::tray::testing {

// The menu whose window is mapped now; none while no menu is.
inline GtkMenu* shownMenu() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkMenu* shown = nullptr;
    for (GList* each = toplevels; each != nullptr; each = each->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(each->data));
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(each->data))) {
            shown = GTK_MENU(child);
        }
    }
    g_list_free(toplevels);
    return shown;
}

}  // namespace platform::tray::testing
