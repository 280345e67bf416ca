// A user in the test's own process who answers the next alert the toolkit shows: once the message dialog
// has been drawn, notes what it shows, saves a picture of it under "screenshots/<folder>/<shot>.png" and
// presses the button labelled press (kCloseWindow: closes the window; kDestroyFromOutside: has another X
// client destroy it). A guard of kGuardSeconds only ends a
// test whose alert never appears. Header-only: for test programs; the main thread, while the alert runs.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/AlertPresenter.h"
#include "app/ui/testing/OutsideDestroyDriver.h"

namespace app::ui::testing {

inline constexpr char kCloseWindow[] = "";  // the user closes the window instead of pressing a button
// Another program destroys the window instead; no button has this label.
inline constexpr char kDestroyFromOutside[] = "(destroyed by another program)";
inline constexpr guint kGuardSeconds = 60;  // only ends a test whose alert never appears

// What the user saw in an alert.
struct SeenAlert {
    std::string primary;
    std::string secondary;
    std::vector<std::string> buttons;  // in answer order
    bool firstIsDefault = false;
    int width = 0;
    bool imageShown = false;
};

class ScriptedAlertUser {
public:
    ScriptedAlertUser(std::string press, std::string shot, std::string folder = "GtkAlertPresenterGuiTest")
        : press_(std::move(press)), shot_(std::move(shot)), folder_(std::move(folder)) {
        mapSignal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(mapSignal_, 0, &onMap, this, nullptr);
        guard_ = g_timeout_add_seconds(kGuardSeconds, &onGuard, this);
    }
    ~ScriptedAlertUser() {
        g_signal_remove_emission_hook(mapSignal_, hook_);
        if (guard_ != 0) {
            g_source_remove(guard_);
        }
    }
    ScriptedAlertUser(const ScriptedAlertUser&) = delete;
    ScriptedAlertUser& operator=(const ScriptedAlertUser&) = delete;

    const std::optional<SeenAlert>& seen() const { return seen_; }

private:
    static gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        auto* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (GTK_IS_MESSAGE_DIALOG(widget) && self->dialog_ == nullptr) {
            self->dialog_ = GTK_WIDGET(widget);
            g_signal_connect_after(widget, "draw", G_CALLBACK(&onDrawn), self);
        }
        return TRUE;
    }

    static gboolean onDrawn(GtkWidget*, cairo_t*, gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        if (!self->answering_) {
            self->answering_ = true;
            g_idle_add(&onAnswer, self);
        }
        return FALSE;
    }

    static gboolean onAnswer(gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        self->note();
        self->saveShot();
        if (self->press_ == kCloseWindow) {
            gtk_window_close(GTK_WINDOW(self->dialog_));
            return G_SOURCE_REMOVE;
        }
        if (self->press_ == kDestroyFromOutside) {
            destroyFromOutside(self->dialog_);
            return G_SOURCE_REMOVE;
        }
        for (size_t index = 0; index < self->seen_->buttons.size(); ++index) {
            if (self->seen_->buttons[index] == self->press_) {
                gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(
                    GTK_DIALOG(self->dialog_), api::AlertPresenter::kFirstButton + static_cast<int>(index))));
                return G_SOURCE_REMOVE;
            }
        }
        ADD_FAILURE() << "no button \"" << self->press_ << "\"";
        gtk_window_close(GTK_WINDOW(self->dialog_));
        return G_SOURCE_REMOVE;
    }

    static gboolean onGuard(gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        self->guard_ = 0;
        ADD_FAILURE() << "no alert was drawn";
        if (self->dialog_ != nullptr) {
            gtk_window_close(GTK_WINDOW(self->dialog_));
        }
        return G_SOURCE_REMOVE;
    }

    void note() {
        SeenAlert alert;
        gchar* primary = nullptr;
        gchar* secondary = nullptr;
        g_object_get(dialog_, "text", &primary, "secondary-text", &secondary, nullptr);
        alert.primary = primary != nullptr ? primary : "";
        alert.secondary = secondary != nullptr ? secondary : "";
        g_free(primary);
        g_free(secondary);
        for (int answer = api::AlertPresenter::kFirstButton;; ++answer) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog_), answer);
            if (button == nullptr) {
                break;
            }
            alert.buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
            if (answer == api::AlertPresenter::kFirstButton) {
                alert.firstIsDefault = gtk_widget_has_default(button);
            }
        }
        alert.width = gtk_widget_get_allocated_width(dialog_);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(dialog_));
        G_GNUC_END_IGNORE_DEPRECATIONS
        alert.imageShown = image != nullptr && GTK_IS_IMAGE(image) && gtk_widget_get_mapped(image);
        seen_ = alert;
    }

    void saveShot() const {
        const std::filesystem::path folder = std::filesystem::path("screenshots") / folder_;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        GdkWindow* window = gtk_widget_get_window(dialog_);
        GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                        gdk_window_get_height(window));
        if (picture != nullptr) {
            gdk_pixbuf_save(picture, (folder / (shot_ + ".png")).c_str(), "png", nullptr, nullptr);
            g_object_unref(picture);
        }
    }

    std::string press_;
    std::string shot_;
    std::string folder_;  // of the screenshots, below "screenshots"
    guint mapSignal_ = 0;
    gulong hook_ = 0;
    guint guard_ = 0;              // the safety net's source; 0 once it fired
    GtkWidget* dialog_ = nullptr;  // the alert being answered; owned by the presenter
    bool answering_ = false;
    std::optional<SeenAlert> seen_;
};

}  // namespace app::ui::testing
