/*
 * Runs the preferences window: a signed-in line with a sign-in or sign-out button, and a
 * start-at-login check box backed by startupItem_. showWindow presents the window held by window_,
 * which builds it through windowDidLoad and clears controls_ through its second callback. The
 * popup calls updateSignedInState at each switch of its future view, and updateUI on showing. Both
 * record signedIn_ even with no window and update the controls only when controls_ is set. The
 * sign-in or sign-out button reads signedIn_ to choose its action; it drives the REST client from
 * api_ and the popup host.
 */
#include "app/prefs/VTRPreferencesWindowController.h"

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "app/core/AppIdentity.h"
#include "app/core/AppLog.h"
#include "app/popover/PopoverHost.h"
#include "app/rest/VTRAPI.h"
#include "app/signedin/VTRSignedInViewController.h"
#include "platform/process/ExecutablePath.h"

namespace app::prefs {

namespace {

constexpr int kPreferencesBorder = 18;  // pixels around and between the controls
// The widest the signed-in line grows, in characters; a longer address is cut in its middle, so that both
// the name and the domain stay in view.
constexpr int kSignedInLineChars = 48;

}  // namespace

// startupItem_ is given kAutostartFile, the application's name and the log sink. window_ is given
// windowDidLoad as its builder and a callback that drops controls_.
VTRPreferencesWindowController::VTRPreferencesWindowController(popover::PopoverHost& popover, ApiSource api)
    : popover_(popover),
      api_(std::move(api)),
      startupItem_(kAutostartFile, core::AppIdentity::kName, core::AppLog::sink()),
      window_([this] { return windowDidLoad(); }, [this](GtkWidget*) { controls_.reset(); }) {}

void VTRPreferencesWindowController::showWindow() {
    gtk_window_present(GTK_WINDOW(window_.get()));
}

void VTRPreferencesWindowController::updateUI() {
    updateSignedInState();
    updateStartupState();
}

void VTRPreferencesWindowController::updateSignedInState() {
    // signedIn_ is set even while no window is built, so the button acts on the most recent state.
    if (const std::optional<user::VTRUser> user = getUser()) {
        signedIn_ = true;
        setUISignedIn(*user);
    } else {
        signedIn_ = false;
        setUISignedOut();
    }
}

std::optional<user::VTRUser> VTRPreferencesWindowController::getUser() const {
    // An empty api_, or one that returns null, counts as signed out.
    rest::VTRAPI* api = api_ ? api_() : nullptr;
    return api != nullptr ? api->vantorUser() : std::nullopt;
}

void VTRPreferencesWindowController::setUISignedIn(const user::VTRUser& user) {
    if (!controls_) {
        return;
    }
    // Without an address the range is 0 to 0, and no bold attribute is added below.
    const auto [text, bold] = signedInLine(user.email());
    // The address comes from the service: set as plain text, with the weight as an attribute, so nothing in
    // it is read as markup.
    gtk_label_set_text(GTK_LABEL(controls_->signedInLabel), text.c_str());
    PangoAttrList* attributes = pango_attr_list_new();
    // The new list, empty or not, replaces the label's old attributes, so an earlier bold range
    // never lingers.
    if (bold.second > bold.first) {
        PangoAttribute* weight = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        weight->start_index = bold.first;
        weight->end_index = bold.second;
        pango_attr_list_insert(attributes, weight);
    }
    gtk_label_set_attributes(GTK_LABEL(controls_->signedInLabel), attributes);
    // The label keeps its own reference to the list, so this reference is dropped at once.
    pango_attr_list_unref(attributes);
    gtk_button_set_label(GTK_BUTTON(controls_->signInOutButton), kSignOut);
}

void VTRPreferencesWindowController::setUISignedOut() {
    if (!controls_) {
        return;
    }
    gtk_label_set_text(GTK_LABEL(controls_->signedInLabel), kSignedOut);
    // Clearing the attributes removes the bold from an earlier signed-in line.
    gtk_label_set_attributes(GTK_LABEL(controls_->signedInLabel), nullptr);
    gtk_button_set_label(GTK_BUTTON(controls_->signInOutButton), kSignIn);
}

void VTRPreferencesWindowController::signInOutButtonClicked() {
    rest::VTRAPI* api = api_ ? api_() : nullptr;
    if (api == nullptr) {
        core::AppLog::line("Sign in or out: no REST client yet");
        return;
    }
    // Signing out stops the signed-in view's thread, if there is such a view, before the REST
    // client signs out. The popup then goes back to the start view as both its current and its
    // future view.
    if (signedIn_) {
        if (signedin::VTRSignedInViewController* signedInView = popover_.signedInViewController()) {
            signedInView->stopThreadAndDoSaveLastPollDate(false);
        }
        api->signOut();
        popover_.setCurrentAndFuturePopoverView(popover_.startupView());
        return;
    }
    // Signing in starts the REST client's sign-in, opens the popup and hides this window.
    api->asyncSignIn();
    popover_.openPopover();
    // find, not get, so a window is never built just to be hidden.
    if (GtkWidget* window = window_.find()) {
        gtk_widget_hide(window);
    }
}

void VTRPreferencesWindowController::startupCheckbox(bool on) {
    setAutoStartupEnabled(on);
}

void VTRPreferencesWindowController::updateStartupState() {
    if (!controls_) {
        return;
    }
    GtkWidget* box = controls_->startupCheckBox;
    // The state shown is not the user's choice: the action stays quiet.
    g_signal_handlers_block_by_func(box, reinterpret_cast<gpointer>(&onStartupToggled), this);
    // Clears any mixed state, so the box shows plainly on or off.
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(box), FALSE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), autoStartupEnabled());
    g_signal_handlers_unblock_by_func(box, reinterpret_cast<gpointer>(&onStartupToggled), this);
}

bool VTRPreferencesWindowController::autoStartupEnabled() const {
    const std::optional<std::string> name = getStartupEnabledItemName();
    // An absent name and an empty name both count as off.
    return name && !name->empty();
}

void VTRPreferencesWindowController::setAutoStartupEnabled(bool enabled) {
    // Asking for the state already in place writes and removes nothing.
    if (enabled == autoStartupEnabled()) {
        return;
    }
    if (enabled) {
        core::AppLog::line("Adding auto startup item");
        addStartupEnabledItem();
    } else {
        core::AppLog::line("Removing auto startup item");
        removeStartupEnabledItem();
    }
}

void VTRPreferencesWindowController::addStartupEnabledItem() {
    std::vector<char> path(PATH_MAX + 1);
    // Without the running program's path, no entry is written; the error code is logged.
    if (const int error = platform::process::readExecutablePath(path.data(), path.size())) {
        core::AppLog::write("Autostart entry not written: the program's path is unknown (%d)", error);
        return;
    }
    startupItem_.add(path.data());
}

void VTRPreferencesWindowController::removeStartupEnabledItem() {
    startupItem_.remove();
}

std::optional<std::string> VTRPreferencesWindowController::getStartupEnabledItemName() const {
    return startupItem_.itemName();
}

std::pair<std::string, std::pair<unsigned, unsigned>> VTRPreferencesWindowController::signedInLine(
    const std::optional<std::string>& address) {
    // Any address that is present and not empty fills the %s of kSignedInFormat.
    if (!address || address->empty()) {
        return {kSignedInWithoutAddress, {0, 0}};
    }
    const std::string format = kSignedInFormat;
    const size_t slot = format.find("%s");
    const std::string text = format.substr(0, slot) + *address + format.substr(slot + 2);
    // The bold range is in bytes, as Pango expects: with the %s at byte 13 and an address of 9
    // bytes, the range is 13 to 22.
    const size_t first = text.find(*address);
    return {text, {static_cast<unsigned>(first), static_cast<unsigned>(first + address->size())}};
}

GtkWidget* VTRPreferencesWindowController::windowDidLoad() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kTitle);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window), kPreferencesBorder);
    // Shown again from the popup's menu: closing only hides it.
    g_signal_connect(window, "delete-event", G_CALLBACK(&gtk_widget_hide_on_delete), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, kPreferencesBorder);
    GtkWidget* label = gtk_label_new(nullptr);
    // Markup stays off, so an address from the service is never parsed as markup.
    gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    // The line grows to at most kSignedInLineChars characters; a longer one loses characters from
    // its middle.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kSignedInLineChars);
    GtkWidget* button = gtk_button_new_with_label(kSignIn);
    gtk_widget_set_halign(button, GTK_ALIGN_START);
    GtkWidget* checkBox = gtk_check_button_new_with_label(kStartAtLogin);
    g_signal_connect(button, "clicked", G_CALLBACK(&onSignInOutClicked), this);
    g_signal_connect(checkBox, "toggled", G_CALLBACK(&onStartupToggled), this);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), checkBox, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(box);
    // controls_ is set before updateSignedInState, so the new label and button get the current
    // state at once.
    controls_ = Controls{label, button, checkBox};

    updateSignedInState();
    return window;
}

void VTRPreferencesWindowController::onSignInOutClicked(GtkWidget*, void* self) {
    static_cast<VTRPreferencesWindowController*>(self)->signInOutButtonClicked();
}

void VTRPreferencesWindowController::onStartupToggled(GtkWidget* box, void* self) {
    static_cast<VTRPreferencesWindowController*>(self)->startupCheckbox(
        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) != FALSE);
}

}  // namespace app::prefs
