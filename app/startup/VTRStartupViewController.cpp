#include "app/startup/VTRStartupViewController.h"

#include <gtk/gtk.h>

#include <utility>

namespace app::startup {

namespace {

constexpr int kStartSpacing = 12;  // pixels between the view's rows and at its edges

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
    view_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, kStartSpacing);
    g_object_ref_sink(view_);
    gtk_container_set_border_width(GTK_CONTAINER(view_), kStartSpacing);
    GtkWidget* text = gtk_label_new("Sign in to schedule Palvo meetings from your Outlook calendar.");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    gtk_box_pack_start(GTK_BOX(view_), text, TRUE, TRUE, 0);
    signInButton_ = gtk_button_new_with_label("Sign In");
    gtk_widget_set_halign(signInButton_, GTK_ALIGN_CENTER);
    g_signal_connect(signInButton_, "clicked", G_CALLBACK(&onSignInClicked), this);
    gtk_box_pack_end(GTK_BOX(view_), signInButton_, FALSE, FALSE, 0);
    gtk_widget_show_all(view_);
    return view_;
}

}  // namespace app::startup
