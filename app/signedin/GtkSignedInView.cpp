/*
 * Builds the signed-in view's widgets: a teaser overlay (the picture with a close button in its
 * top-right corner) above a bordered content box holding the label, the toggle button and the
 * spinner, with the link packed at its bottom. Each of the seven widgets gets a sunk reference
 * that is held until the destructor. The three clickable widgets send their signals to static
 * handlers, which pass them on to the listener. The toggle's active state changes only through
 * setActiveQuietly, whose settingState_ flag lets onButtonClicked tell the view's own toggles from
 * the user's.
 */
#include "app/signedin/GtkSignedInView.h"

#include <gtk/gtk.h>

#include <utility>

#include "app/ui/AppResources.h"

namespace app::signedin {

namespace {

// Space around and between the controls, in pixels.
constexpr int kSignedInSpacing = 8;

// A widget whose visibility this view alone decides: the popup's show-all leaves it as it is.
GtkWidget* ownVisibility(GtkWidget* widget, bool shown) {
    // With no-show-all set, gtk_widget_show_all on an ancestor skips this widget, so the
    // visibility set here lasts until the view changes it. The label and spinner start hidden; the
    // teaser starts shown.
    gtk_widget_set_no_show_all(widget, TRUE);
    gtk_widget_set_visible(widget, shown);
    return widget;
}

}  // namespace

GtkSignedInView::GtkSignedInView()
    : root_(gtk_box_new(GTK_ORIENTATION_VERTICAL, kSignedInSpacing)),
      teaser_(gtk_overlay_new()),
      close_(gtk_button_new_with_label(kCloseTitle)),
      label_(gtk_label_new("")),
      button_(gtk_toggle_button_new_with_label("")),
      spinner_(gtk_spinner_new()),
      link_(gtk_link_button_new_with_label("", kFeatureLinkTitle)) {
    // Sinking makes this view own root_'s reference. A container that adds it later takes its own
    // reference, which the destructor's unref does not touch.
    g_object_ref_sink(root_);
    const std::pair<GtkWidget*, const char*> named[] = {{teaser_, kTeaserName},   {close_, kCloseName},
                                                        {label_, kLabelName},     {button_, kButtonName},
                                                        {spinner_, kSpinnerName}, {link_, kLinkName}};
    // Each child is sunk before it is packed, so packing adds a second reference and the widget
    // outlives its container until the destructor drops this one.
    for (const auto& [widget, name] : named) {
        g_object_ref_sink(widget);
        gtk_widget_set_name(widget, name);
    }
    ui::AppResources::installIcons();

    GtkWidget* picture = gtk_image_new_from_resource(ui::AppResources::kTeaserPath);
    gtk_container_add(GTK_CONTAINER(teaser_), picture);
    gtk_widget_set_halign(close_, GTK_ALIGN_END);
    gtk_widget_set_valign(close_, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(teaser_), close_);
    g_signal_connect(close_, "clicked", G_CALLBACK(onCloseClicked), this);
    gtk_box_pack_start(GTK_BOX(root_), ownVisibility(teaser_, true), FALSE, FALSE, 0);
    // The picture and close_ sit inside the no-show-all teaser, which show_all does not enter, so
    // they must be shown here.
    gtk_widget_show(picture);
    gtk_widget_show(close_);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSignedInSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(content), kSignedInSpacing);
    gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
    gtk_box_pack_start(GTK_BOX(content), ownVisibility(label_, false), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), button_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), ownVisibility(spinner_, false), FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(content), link_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(root_), content, TRUE, TRUE, 0);
    g_signal_connect(button_, "clicked", G_CALLBACK(onButtonClicked), this);
    g_signal_connect(link_, "activate-link", G_CALLBACK(onActivateLink), this);

    // Requests the default frame of 300 x 300 pixels; setFrame later changes the request.
    gtk_widget_set_size_request(root_, frame_.width, frame_.height);
    gtk_widget_show_all(root_);
}

GtkSignedInView::~GtkSignedInView() {
    listener_ = nullptr;
    // Handlers are disconnected before the unrefs, so a widget still held by a window cannot call
    // back into this destroyed object.
    for (GtkWidget* widget : {button_, close_, link_}) {
        g_signal_handlers_disconnect_by_data(widget, this);
    }
    for (GtkWidget* widget : {teaser_, close_, label_, button_, spinner_, link_, root_}) {
        g_object_unref(widget);
    }
}

void GtkSignedInView::setListener(SignedInViewListener* listener) {
    listener_ = listener;
}

GtkWidget* GtkSignedInView::widget() {
    return root_;
}

std::string GtkSignedInView::buttonTitle() const {
    const char* title = gtk_button_get_label(GTK_BUTTON(button_));
    return title != nullptr ? title : "";
}

void GtkSignedInView::setButtonTitle(const std::string& title) {
    gtk_button_set_label(GTK_BUTTON(button_), title.c_str());
}

bool GtkSignedInView::isButtonEnabled() const {
    return gtk_widget_get_sensitive(button_) != FALSE;
}

void GtkSignedInView::setButtonEnabled(bool enabled) {
    gtk_widget_set_sensitive(button_, enabled);
}

bool GtkSignedInView::buttonState() const {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button_)) != FALSE;
}

void GtkSignedInView::setButtonState(bool on) {
    setActiveQuietly(on);
}

void GtkSignedInView::performClick() {
    // Sensitivity is checked here so that a scripted click on a disabled button runs nothing, as a
    // user's click would.
    if (isButtonEnabled()) {
        gtk_button_clicked(GTK_BUTTON(button_));
    }
}

void GtkSignedInView::setLabelText(const std::string& text) {
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
}

void GtkSignedInView::setLabelHidden(bool hidden) {
    gtk_widget_set_visible(label_, !hidden);
}

void GtkSignedInView::setProgressShown(bool shown) {
    gtk_widget_set_visible(spinner_, shown);
    if (shown) {
        gtk_spinner_start(GTK_SPINNER(spinner_));
    } else {
        gtk_spinner_stop(GTK_SPINNER(spinner_));
    }
}

void GtkSignedInView::hideTeaser() {
    gtk_widget_set_visible(teaser_, FALSE);
}

popover::ViewFrame GtkSignedInView::frame() const {
    return frame_;
}

void GtkSignedInView::setFrame(const popover::ViewFrame& frame) {
    frame_ = frame;
    gtk_widget_set_size_request(root_, frame.width, frame.height);
}

void GtkSignedInView::onButtonClicked(GtkWidget* /*button*/, GtkSignedInView* self) {
    // gtk_toggle_button_set_active emits clicked synchronously. Returning here keeps the view's
    // own state changes from reaching the listener.
    if (self->settingState_) {
        return;
    }
    // The toolkit toggled the button before this handler; the state is the progress mark, which only the
    // listener changes.
    self->setActiveQuietly(!self->buttonState());
    if (self->listener_ != nullptr) {
        self->listener_->CreateMeetingClicked();
    }
}

void GtkSignedInView::onCloseClicked(GtkWidget* button, GtkSignedInView* self) {
    if (self->listener_ != nullptr) {
        // Describes the sender for the log, e.g. "<GtkButton: Close>", from its runtime type name
        // and its label.
        self->listener_->CloseImageClicked(std::string("<") + G_OBJECT_TYPE_NAME(button) + ": " +
                                           gtk_button_get_label(GTK_BUTTON(button)) + ">");
    }
}

int GtkSignedInView::onActivateLink(GtkWidget* /*link*/, GtkSignedInView* self) {
    if (self->listener_ != nullptr) {
        self->listener_->GetPluginClicked();
    }
    // The listener opens the page; the toolkit's own opener stays out.
    return TRUE;
}

// The flag is raised only for the duration of the synchronous set, so onButtonClicked ignores
// exactly the clicked signal this set emits. Setting the state the button already has emits
// nothing.
void GtkSignedInView::setActiveQuietly(bool on) {
    settingState_ = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button_), on);
    settingState_ = false;
}

}  // namespace app::signedin
