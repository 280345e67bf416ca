/*
 * Holds one reference to a widget made on demand: get() builds, sinks and watches it, and the
 * "destroy" handler forgets it, calls gone, then releases the reference. The destructor unhooks
 * that handler first, so gone never hears of that destruction.
 */
#include "app/ui/HeldWindow.h"

#include <gtk/gtk.h>

#include <utility>

#include "app/ui/OutsideDestroy.h"

namespace app::ui {

HeldWindow::HeldWindow(Make make, Gone gone) : make_(std::move(make)), gone_(std::move(gone)) {
    OutsideDestroy::watch();
}

HeldWindow::~HeldWindow() {
    if (widget_ == nullptr) {
        return;
    }
    GtkWidget* widget = std::exchange(widget_, nullptr);
    g_signal_handlers_disconnect_by_data(widget, this);
    gtk_widget_destroy(widget);
    g_object_unref(widget);
}

GtkWidget* HeldWindow::get() {
    if (widget_ == nullptr) {
        GtkWidget* widget = make_();
        g_object_ref_sink(widget);
        g_signal_connect(widget, "destroy", G_CALLBACK(&onDestroy), this);
        widget_ = widget;
    }
    return widget_;
}

void HeldWindow::destroy() {
    if (widget_ != nullptr) {
        gtk_widget_destroy(widget_);
    }
}

void HeldWindow::onDestroy(GtkWidget* widget, HeldWindow* self) {
    // Heard before the widget's own teardown, which destroys its children after this handler.
    g_signal_handlers_disconnect_by_data(widget, self);
    // Cleared before gone, so a get() inside gone makes a new widget.
    self->widget_ = nullptr;
    self->gone_(widget);
    g_object_unref(widget);
}

}  // namespace app::ui
