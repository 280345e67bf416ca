#include "app/ui/GtkAlertPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/core/AppLog.h"
#include "app/ui/AppResources.h"
#include "app/ui/HeldWindow.h"

namespace app::ui {

namespace {

constexpr char kWarningIcon[] = "dialog-warning";

// Draws the theme's icon name at size pixels with its top left corner at (x, y); logs an icon not found.
void paintIcon(cairo_t* cairo, const char* name, int size, int x, int y) {
    GError* error = nullptr;
    GdkPixbuf* icon = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), name, size,
                                               GTK_ICON_LOOKUP_FORCE_SIZE, &error);
    if (icon == nullptr) {
        core::AppLog::write("Icon \"%s\" not found: %s", name, error != nullptr ? error->message : "(null)");
        g_clear_error(&error);
        return;
    }
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    gdk_cairo_set_source_pixbuf(cairo, icon, x, y);
    cairo_paint_with_alpha(cairo, 1.0);
    g_object_unref(icon);
}

cairo_surface_t* drawCautionIcon() {
    AppResources::installIcons();
    constexpr int size = GtkAlertPresenter::kCautionIconSize;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cairo = cairo_create(surface);
    paintIcon(cairo, kWarningIcon, size, 0, 0);
    // The lower right quarter: the toolkit's y grows downwards.
    paintIcon(cairo, AppResources::kAppIcon, size / 2, size / 2, size / 2);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    return surface;
}

GtkWidget* cautionImage() {
    cairo_surface_t* icon = GtkAlertPresenter::cautionIconWithAppIcon();
    GdkPixbuf* full = gdk_pixbuf_get_from_surface(icon, 0, 0, GtkAlertPresenter::kCautionIconSize,
                                                  GtkAlertPresenter::kCautionIconSize);
    GdkPixbuf* shown = gdk_pixbuf_scale_simple(full, GtkAlertPresenter::kShownIconSize,
                                               GtkAlertPresenter::kShownIconSize, GDK_INTERP_BILINEAR);
    GtkWidget* image = gtk_image_new_from_pixbuf(shown);
    g_object_unref(shown);
    g_object_unref(full);
    return image;
}

}  // namespace

GtkAlertPresenter::GtkAlertPresenter(platform::browser::UriOpener opener) : opener_(std::move(opener)) {}

int GtkAlertPresenter::runModal(const api::Alert& alert) {
    if (dismissed_) {
        core::AppLog::write("Alert not shown while quitting: %s", alert.title.c_str());
        return kFirstButton;
    }
    // A dialog destroyed by another program ends its run; it leaves the running ones at once.
    HeldWindow held([&alert] { return makeDialog(alert); },
                    [this](GtkWidget* gone) {
                        running_.erase(std::remove(running_.begin(), running_.end(), gone), running_.end());
                    });
    GtkWidget* dialog = held.get();
    running_.push_back(dialog);
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    held.destroy();
    const bool pressed =
        answer >= kFirstButton && answer < kFirstButton + static_cast<int>(alert.buttons.size());
    return pressed ? answer : kFirstButton;
}

void GtkAlertPresenter::openURL(const std::string& address) {
    (void)opener_.open(address);
}

void GtkAlertPresenter::dismissAll() {
    dismissed_ = true;
    // A copy: each response ends its dialog's loop only once control is back in it.
    const std::vector<GtkWidget*> running = running_;
    for (GtkWidget* dialog : running) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    }
}

cairo_surface_t* GtkAlertPresenter::cautionIconWithAppIcon() {
    static std::once_flag made;
    static cairo_surface_t* icon = nullptr;
    std::call_once(made, [] { icon = drawCautionIcon(); });
    return icon;
}

GtkWidget* GtkAlertPresenter::makeDialog(const api::Alert& alert) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE,
                                               "%s", alert.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), alert.title.c_str());
    // The alerts' own picture; the toolkit keeps the image property for exactly this use.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), cautionImage());
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_set_size_request(dialog, kMinimumWidth, -1);
    // The popup that usually asks for an alert is kept above normal windows.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    for (size_t index = 0; index < alert.buttons.size(); ++index) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttons[index].c_str(),
                              kFirstButton + static_cast<int>(index));
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kFirstButton);
    gtk_widget_show_all(dialog);
    return dialog;
}

}  // namespace app::ui
