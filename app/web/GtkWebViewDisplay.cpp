/*
 * Builds the sign-in view's widget tree and routes its button clicks to the controller. The
 * constructor lays out a vertical column of heading, wrapping status line, spinner and a centred
 * button row, all inside a padded inner box. The display holds the only reference it takes, on the
 * top box. showSpinner switches between the spinner and the "Open Browser Again" button, so only
 * one of them is visible at a time.
 */
#include "app/web/GtkWebViewDisplay.h"

namespace app::web {

namespace {

constexpr int kSpacing = 12;      // pixels between the view's rows and at its edges
constexpr int kStatusWidth = 32;  // characters of the status line's lines, so that it wraps within the view

// GTK's label keeps its own reference to the attribute list, so the local reference is dropped
// once it has been set.
GtkWidget* headingLabel(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(attributes, pango_attr_scale_new(1.2));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    return label;
}

}  // namespace

GtkWebViewDisplay::GtkWebViewDisplay(VTRWebViewController& controller)
    : box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      status_(gtk_label_new("")),
      spinner_(gtk_spinner_new()),
      openAgain_(gtk_button_new_with_label("Open Browser Again")) {
    // The new box starts with a floating reference. Sinking it turns that into the display's own
    // reference, so the box outlives any parent it is later added to or removed from, until the
    // destructor.
    g_object_ref_sink(box_);
    // The view's own size is its frame; the space at its edges lies inside.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(content), kSpacing);
    // TRUE, TRUE lets the inner box take all the space the top box is given.
    gtk_box_pack_start(GTK_BOX(box_), content, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), headingLabel("Continue in your browser"), FALSE, FALSE, 0);
    gtk_label_set_line_wrap(GTK_LABEL(status_), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(status_), kStatusWidth);
    gtk_label_set_justify(GTK_LABEL(status_), GTK_JUSTIFY_CENTER);
    // The status line expands, so extra height goes to it and the spinner and buttons keep their
    // natural sizes.
    gtk_box_pack_start(GTK_BOX(content), status_, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), spinner_, FALSE, FALSE, 0);
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_CENTER);
    gtk_box_set_spacing(GTK_BOX(buttons), kSpacing);
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    gtk_container_add(GTK_CONTAINER(buttons), openAgain_);
    gtk_container_add(GTK_CONTAINER(buttons), cancel);
    gtk_box_pack_end(GTK_BOX(content), buttons, FALSE, FALSE, 0);
    // The controller's address is the callbacks' user data, which is why the controller has to
    // outlive these buttons.
    g_signal_connect(openAgain_, "clicked", G_CALLBACK(&onOpenAgain), &controller);
    g_signal_connect(cancel, "clicked", G_CALLBACK(&onCancel), &controller);
    // Runs before no_show_all is set, so openAgain_ starts visible. The spinner is hidden straight
    // after, so the view starts with the button showing and the spinner hidden.
    gtk_widget_show_all(box_);
    // Shown and hidden by showSpinner only, whatever shows the view.
    gtk_widget_set_no_show_all(spinner_, TRUE);
    gtk_widget_set_no_show_all(openAgain_, TRUE);
    gtk_widget_hide(spinner_);
}

GtkWebViewDisplay::~GtkWebViewDisplay() {
    // Destroying first detaches the tree from any parent and ends its signals; the unref then
    // drops the reference taken by g_object_ref_sink.
    gtk_widget_destroy(box_);
    g_object_unref(box_);
}

// The spinner's animation runs only while it is visible, and the button is hidden while the
// spinner spins.
void GtkWebViewDisplay::showSpinner(bool spinning) {
    gtk_widget_set_visible(spinner_, spinning);
    gtk_widget_set_visible(openAgain_, !spinning);
    if (spinning) {
        gtk_spinner_start(GTK_SPINNER(spinner_));
    } else {
        gtk_spinner_stop(GTK_SPINNER(spinner_));
    }
}

void GtkWebViewDisplay::setStatus(const std::string& text) {
    gtk_label_set_text(GTK_LABEL(status_), text.c_str());
}

void GtkWebViewDisplay::focusOpenAgain() {
    gtk_widget_grab_focus(openAgain_);
}

// Static trampolines for the "clicked" signals: GTK calls a plain function, and the controller
// arrives as the user data.
void GtkWebViewDisplay::onOpenAgain(GtkButton*, gpointer controller) {
    static_cast<VTRWebViewController*>(controller)->openBrowserAgainClicked();
}

void GtkWebViewDisplay::onCancel(GtkButton*, gpointer controller) {
    static_cast<VTRWebViewController*>(controller)->cancelClicked();
}

}  // namespace app::web
