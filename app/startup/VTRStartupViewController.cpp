#include "app/startup/VTRStartupViewController.h"

#include <gtk/gtk.h>

#include <utility>

namespace app::startup {

namespace {

constexpr int kStartSpacing = 12;    // pixels between the view's rows and at its edges
constexpr int kStartTextWidth = 32;  // characters of the text's lines, so that it wraps within the view

void onSignInClicked(GtkButton*, gpointer controller) {
    static_cast<VTRStartupViewController*>(controller)->signInClicked();
}

}  // namespace

VTRStartupViewController::VTRStartupViewController(SignIn signIn) : signIn_(std::move(signIn)) {}

VTRStartupViewController::~VTRStartupViewController() {
    if (view_ != nullptr) {
        gtk_widget_destroy(view_);
        g_object_unref(view_);
    }
}

void VTRStartupViewController::signInClicked() {
    signIn_();
}

GtkWidget* VTRStartupViewController::view() {
    if (view_ != nullptr) {
        return view_;
    }
    // The view's own size is its frame; the space at its edges lies inside.
    view_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref_sink(view_);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, kStartSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(content), kStartSpacing);
    gtk_box_pack_start(GTK_BOX(view_), content, TRUE, TRUE, 0);
    GtkWidget* text = gtk_label_new("Sign in to schedule Palvo meetings from your Outlook calendar.");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), kStartTextWidth);
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    gtk_box_pack_start(GTK_BOX(content), text, TRUE, TRUE, 0);
    signInButton_ = gtk_button_new_with_label("Sign In");
    gtk_widget_set_halign(signInButton_, GTK_ALIGN_CENTER);
    g_signal_connect(signInButton_, "clicked", G_CALLBACK(&onSignInClicked), this);
    gtk_box_pack_end(GTK_BOX(content), signInButton_, FALSE, FALSE, 0);
    gtk_widget_show_all(view_);
    return view_;
}

}  // namespace app::startup
